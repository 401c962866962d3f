// The atmosphere of a pixel.
//
// On the sphere: a halo around the limb, sunlit scattering over the day side
// and, when the planet is lit from behind, a glow of light bent around it;
// on flat maps a day-side haze. Runs for every pixel, also those beyond the
// planet's disk, adding to the colour accumulators. In the composite layer
// with an editable transparency the atmosphere beyond the limb carries its
// own opacity.
#pragma once

#include "render/ShadingState.h"

// The row's atmosphere colour and shell from the settings and the light.
void SetUpAtmosphereConstants(Globals* globals, const twirlies& vort, RowConstants* constants);

// Adds the atmosphere to the pixel's accumulators and sets its opacity.
void ShadeAtmosphere(const twirlies& vort, const RowConstants& constants, bool editableTransparency, PixelShade* pixel);
