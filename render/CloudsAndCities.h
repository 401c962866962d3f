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

// The synthetic cloud density at a unit point.
void synth_cloud_surface(float x, float y, float z, float* density, Globals* globals, const twirlies* v);

// Cloud density at a unit point: real clouds when loaded, else synthetic.
float CloudDensity(Globals* globals, const float point[3]);

// Adds city lights to the surface colour (pixel->cityLight keeps them).
void ShadeCityLights(Globals* globals, const RowConstants& constants, PixelShade* pixel);

// Cloud shadow and clouds over the surface colour; sets cloudDensity and cloudCover.
void ShadeClouds(Globals* globals, const RowConstants& constants, PixelShade* pixel);
