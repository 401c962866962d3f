// City lights and clouds of a pixel.
//
// City lights burn on the night side of low, unfrozen land, placed by the
// byte table along each row and flickering by the platform's random
// generator. Clouds come from the real satellite picture in the cloud
// pyramid (laid on the sphere as seen from the front) or from a synthetic
// field of noise swirled by the hurricanes, sheared with latitude and
// warped; they cast shadows on the ground and are lit with a relief term.
#pragma once

#include "render/ShadingState.h"

// The synthetic cloud density at a unit point, for a pixel at the latitude
// given by its sine and squared cosine.
void synth_cloud_surface(float x, float y, float z, float* density, ShadingBand* band, float sinLatitude,
                         float cosSqLatitude);

// Cloud density at a unit point for the pixel: real clouds when loaded, else synthetic.
float CloudDensity(ShadingBand* band, const PixelShade& pixel, const float point[3]);

// Whether city lights burn at the pixel; their flicker is drawn later, in
// scan order (FlickerCityLights).
void DecideCityLights(const ShadingBand& band, PixelShade* pixel);

// Draws the flicker of burning city lights from the platform's random
// generator and adds them to the surface colour (pixel->cityLight keeps
// them). Pixels must come in scan order.
void FlickerCityLights(const RowConstants& constants, PixelShade* pixel);

// Cloud shadow, density, cover and light of the pixel (ApplyClouds lays them on).
void ComputeClouds(ShadingBand* band, const RowConstants& constants, PixelShade* pixel);

// The cloud shadow and the clouds over the surface colour.
void ApplyClouds(const RowConstants& constants, PixelShade* pixel);
