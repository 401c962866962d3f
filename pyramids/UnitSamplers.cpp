/*
 * Turns unit coordinates into pixel positions of a level and blends the samples of two
 * neighbouring levels. Each blurred sampler first clamps the level, then has pixelX and pixelY
 * convert u and v separately for each level, because the levels can differ in size, and mixes the
 * two results by the fraction. The grid helpers go the other way, from pixel positions to unit
 * coordinates.
 */
#include "pyramids/UnitSamplers.h"

#include <algorithm>

#include "pyramids/PixelSamplers.h"

namespace {

// Stops one short of lastLevel because the samplers read level + 1: with lastLevel 5, level 9
// becomes 4. lastLevel must be at least 1, or the bounds of std::clamp cross.
int32 clampedLevel(const PyramidDescriptor* p, int32 level) { return std::clamp(level, 0, p->lastLevel - 1); }

// Four channels of a colour pyramid at pixel position (x, y) of a level.
void sampleColorAt(const Globals* globals, const PyramidDescriptor* p, int32 level, float x, float y, float out[4]) {
  switch (p->pyrkind) {
    case kPyrColor64bit: gauss_pyramid_sample64bit(globals, p, level, x, y, &out[0], &out[1], &out[2], &out[3]); break;
    case kPyrColor128bit: gauss_pyramid_sample128bit(globals, p, level, x, y, &out[0], &out[1], &out[2], &out[3]); break;
    default: gauss_pyramid_sample4(globals, p, level, x, y, &out[0], &out[1], &out[2], &out[3]); break;
  }
}

// Pixel centres lie at whole numbers, so on a level 512 wide u = 0 gives -0.5 and u = 1 gives
// 511.5.
float pixelX(const PyramidDescriptor* p, int32 level, float u) { return float(p->samplerWidth[level]) * u - 0.5f; }
float pixelY(const PyramidDescriptor* p, int32 level, float v) { return float(p->samplerHeight[level]) * v - 0.5f; }

}  // namespace

void IntegerScanToUnitary2(int32 i, int32 j, float* u, float* v, float w, float h) {
  *u = float(2 * i + 1) * (1.0f / (w + w));
  *v = float(2 * j + 1) * (1.0f / (h + h));
}

void FloatScanToUnitary2(float x, float y, float* u, float* v, float w, float h) {
  *u = (x + x + 1.0f) * (1.0f / (w + w));
  *v = (y + y + 1.0f) * (1.0f / (h + h));
}

float blurred_unit_gauss_pyramid_sample1(const Globals* globals, const PyramidDescriptor* p, int32 level,
                                         float fraction, float u, float v) {
  level = clampedLevel(p, level);
  float s0 = gauss_pyramid_sample1(globals, p, level, pixelX(p, level, u), pixelY(p, level, v));
  if (fraction == 0.0f) return s0;
  float s1 = gauss_pyramid_sample1(globals, p, level + 1, pixelX(p, level + 1, u), pixelY(p, level + 1, v));
  return s0 + (s1 - s0) * fraction;
}

void blurred_unit_gauss_pyramid_sampleColorcall(const Globals* globals, const PyramidDescriptor* p, int32 level,
                                                float fraction, float u, float v, float* c1, float* c2, float* c3,
                                                float* c4) {
  level = clampedLevel(p, level);
  // s1 starts at 0 because it stays unsampled when the fraction is 0.
  float s0[4], s1[4] = {};
  sampleColorAt(globals, p, level, pixelX(p, level, u), pixelY(p, level, v), s0);
  if (fraction != 0.0f) sampleColorAt(globals, p, level + 1, pixelX(p, level + 1, u), pixelY(p, level + 1, v), s1);
  float* out[4] = {c1, c2, c3, c4};
  for (int c = 0; c < 4; ++c) *out[c] = fraction == 0.0f ? s0[c] : s0[c] + (s1[c] - s0[c]) * fraction;
}
