// Terrain height, craters, relief light and the anti-aliased coastline.
//
// The height is a fractal sum of noise (or the built-in terrain image, laid
// on the sphere as seen from the front), with crater stamps added and a
// softened ocean floor. The same height a thousandth of a radius away from
// the light gives the relief light; the heights of the pixel and its upper
// and left neighbours give the share of the pixel above sea level.
#pragma once

#include "render/LineBuffer.h"
#include "render/ShadingState.h"

// A fractional Brownian motion sum of noise3 from point (scaled in place by
// lacunarity per octave); firstOctave receives the first octave and
// alternatingSum the alternating sum. A fractional octave count adds that
// fraction of one further octave.
float DullTerrain(float point[3], float lacunarity, float octaves, float gain, float* firstOctave,
                  float* alternatingSum, const Globals* globals);

// Adds the relief of every drawn crater at point to *height; *sum receives it.
void craterize(float* height, const float point[3], float* sum, Globals* globals, float logZ);

// Heights at the point and at the offset point of a lit pixel.
void TerrainHeights(const ShadingBand& band, PixelShade* pixel);

// Heights at the point and the offset point, relief light and land
// coverage of pixel x; carry holds the row's previous pixel.
void ShadeTerrain(const ShadingBand& band, int32 x, const RowCarry& carry, PixelShade* pixel);
