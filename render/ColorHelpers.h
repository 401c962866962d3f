// Colour conversions shared by the renderer and the random settings.
//
// RGB and HSL (floats 0..1), an HSL variant whose lightness is perceived
// brightness, the soft clipping of over-bright integer colours toward
// white, and random colours drawn from the platform's generator. Their
// exact arithmetic is part of the rendered result.
#pragma once

#include "platform/mactypes/MacTypes.h"

void RGB_to_HSL(float r, float g, float b, float* hue, float* saturation, float* lightness);
// A negative hue writes nothing; a hue of 1 is the same as 0.
void HSL_to_RGB(float hue, float saturation, float lightness, float* r, float* g, float* b);
// lightness is perceived brightness: each hue reaches its pure colour at
// the brightness of its own luma. The flag is ignored.
void Kyoto_HSL_to_RGB(float hue, float saturation, float lightness, float* r, float* g, float* b, int32 flag);

// Scales a colour brighter than maximum down to it and pulls it toward
// white by its excess luma; colours within range only lose negatives.
void CorralBrightnessMAXIMUM(int32* r, int32* g, int32* b, float maximum, float inverseMaximum);

// Each channel a random high byte with a zero low byte.
void RandomizeColor(RGBColor* color);
// A random colour moved toward its own grey by k / 256.
void RandomizeAndMuteColor(RGBColor* color, int32 k);
