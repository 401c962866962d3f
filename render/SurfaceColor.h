// The surface colour of a pixel: ocean and land, lit and mixed.
//
// The ocean runs from the shallow to the deep colour with depth, takes the
// sun's glint on the sphere and sea ice toward the poles. The land blends
// two colours by latitude, noise and craters, with saturation, darkening
// and hue shifts from height and noise, and polar land ice; or one colour
// brightened by height. The hypsometric map instead tints height steps and
// draws contour lines. Lit layers shade both; the coverage and the night
// factors mix them into the surface colour.
#pragma once

#include "render/ShadingState.h"

// The row's colours and factors from the settings.
void SetUpSurfaceConstants(Globals* globals, RowConstants* constants);

// Ocean, land (or hypsometric tint), lighting and mix of pixel x; the
// row's previous ice field moves along in carry.
void ShadeSurfaceColor(const ShadingBand& band, const RowConstants& constants, int32 x, int32 row, RowCarry* carry,
                       PixelShade* pixel);

// The sea-ice field of a pixel whose terrain is shaded: above the ice
// threshold the sea freezes.
float IceFieldOf(const PixelShade& pixel);

// What pixel x leaves in the cells for the row below besides its height:
// the sea-ice field, and in the hypsometric map its contour lines. For the
// rows a band needs above its first.
void CarryIceAndContours(const ShadingBand& band, const RowConstants& constants, int32 x, int32 row, RowCarry* carry,
                         PixelShade* pixel);
