// Sampling pyramids at unit coordinates and a continuous level of detail.
//
// (0, 0) is the image's top-left corner and (1, 1) its bottom-right corner
// at every level. A level of detail is an integer level plus a fraction
// toward the next smaller level: the sample blends the 5 x 5 samples of the
// two levels linearly, and reads only one level when the fraction is 0. The
// level is clamped so that a smaller level always exists.
#pragma once

#include "core/Globals.h"
#include "pyramids/PyramidDescriptor.h"

// Centre of grid pixel (i, j) of a w x h grid: ((2i + 1) / 2w, (2j + 1) / 2h).
void IntegerScanToUnitary2(int32 i, int32 j, float* u, float* v, float w, float h);
// The same for fractional pixel positions.
void FloatScanToUnitary2(float x, float y, float* u, float* v, float w, float h);

// A kPyrGray8bit pyramid at (u, v), on the scale 0..255.
float blurred_unit_gauss_pyramid_sample1(const Globals* globals, const PyramidDescriptor* p, int32 level,
                                         float fraction, float u, float v);
// A colour pyramid at (u, v), four channels on the scale of its kind.
void blurred_unit_gauss_pyramid_sampleColorcall(const Globals* globals, const PyramidDescriptor* p, int32 level,
                                                float fraction, float u, float v, float* c1, float* c2, float* c3,
                                                float* c4);
inline void blurred_unit_gauss_pyramid_sampleColor(const Globals* globals, const PyramidDescriptor* p, int32 level,
                                                   float fraction, float u, float v, float* c1, float* c2, float* c3,
                                                   float* c4) {
  blurred_unit_gauss_pyramid_sampleColorcall(globals, p, level, fraction, u, v, c1, c2, c3, c4);
}
