// Filtered samples of a pyramid level at fractional pixel positions.
//
// The centre of pixel k lies at k. A sample weighs the 5 x 5 window around
// the nearest pixel centre with the filter tables of the run's Storage
// (initGaussianPyrTable must have filled them). Taps beyond the level repeat
// the edge pixel (or wrap, by the pyramid's edgeMode); windows inside one
// tile are read straight from its memory. Results are not clamped: the
// filter's negative lobes can overshoot next to sharp edges. A pyramid
// without tiles samples as 0. Each sampler serves one kind.
#pragma once

#include "core/Globals.h"
#include "pyramids/PyramidDescriptor.h"

// kPyrGray8bit, on the scale 0..255.
float gauss_pyramid_sample1(const Globals* globals, const PyramidDescriptor* p, int32 level, float x, float y);
// kPyrColor32bit: ch1..ch4 on the scale 0..255.
void gauss_pyramid_sample4(const Globals* globals, const PyramidDescriptor* p, int32 level, float x, float y,
                           float* c1, float* c2, float* c3, float* c4);
// kPyrColor64bit: ch1..ch4 on the scale 0..32768.
void gauss_pyramid_sample64bit(const Globals* globals, const PyramidDescriptor* p, int32 level, float x, float y,
                               float* c1, float* c2, float* c3, float* c4);
// kPyrColor128bit: ch1..ch4 on the stored scale.
void gauss_pyramid_sample128bit(const Globals* globals, const PyramidDescriptor* p, int32 level, float x, float y,
                                float* c1, float* c2, float* c3, float* c4);
