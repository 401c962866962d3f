// Samplers at unit coordinates: the grid-to-unit mappings, the unit point
// turned into level pixels (x = samplerWidth x u - 0.5), the level clamp
// (0..lastLevel - 1) and the blend s0 + (s1 - s0) x fraction, checked
// against the samplers at pixel positions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pyramids/LevelReduction.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PixelSamplers.h"
#include "pyramids/PyramidAllocation.h"
#include "pyramids/UnitSamplers.h"
#include "tests/support/PyramidTestSupport.h"

namespace {

TEST(UnitSamplersScan, IntegerGridCentres) {
  struct Case {
    int32 i, j;
    float w, h;
    float u, v;
  };
  const Case cases[] = {
      {0, 0, 4, 2, 0.125f, 0.25f},
      {3, 1, 4, 2, 0.875f, 0.75f},
      {0, 0, 1, 1, 0.5f, 0.5f},
      {255, 0, 512, 512, 511.0f / 1024, 1.0f / 1024},
      {-1, 4, 4, 2, -0.125f, 2.25f},  // outside the grid the rule just goes on
  };
  for (const Case& c : cases) {
    float u = -1, v = -1;
    IntegerScanToUnitary2(c.i, c.j, &u, &v, c.w, c.h);
    EXPECT_EQ(u, c.u) << c.i << ", " << c.j;
    EXPECT_EQ(v, c.v) << c.i << ", " << c.j;
  }
  // Any grid: (2i + 1) x (1 / (w + w)) with the reciprocal taken in float.
  for (int32 i = 0; i < 300; i += 7)
    for (float w : {3.0f, 7.0f, 300.0f, 1031.0f}) {
      float u, v;
      IntegerScanToUnitary2(i, i + 1, &u, &v, w, w * 0.5f + 1);
      EXPECT_EQ(u, float(2 * i + 1) * (1.0f / (w + w)));
      float h = w * 0.5f + 1;
      EXPECT_EQ(v, float(2 * (i + 1) + 1) * (1.0f / (h + h)));
    }
}

TEST(UnitSamplersScan, FractionalPositions) {
  struct Case {
    float x, y, w, h, u, v;
  };
  const Case cases[] = {
      {0, 0, 4, 2, 0.125f, 0.25f},       // integers agree with the integer form
      {1.5f, 0.25f, 4, 2, 0.5f, 0.375f},  // (3 + 1) / 8, (0.5 + 1) / 4
      {-0.5f, -0.5f, 10, 10, 0, 0},       // the top-left corner
      {9.5f, 4.5f, 10, 5, 1, 1},          // the bottom-right corner
  };
  for (const Case& c : cases) {
    float u = -1, v = -1;
    FloatScanToUnitary2(c.x, c.y, &u, &v, c.w, c.h);
    EXPECT_EQ(u, c.u) << c.x << ", " << c.y;
    EXPECT_EQ(v, c.v) << c.x << ", " << c.y;
  }
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> pos(-10.0f, 2000.0f), size(1.0f, 2000.0f);
  for (int n = 0; n < 1000; ++n) {
    float x = pos(rng), y = pos(rng), w = std::floor(size(rng)), h = std::floor(size(rng));
    float u, v;
    FloatScanToUnitary2(x, y, &u, &v, w, h);
    EXPECT_EQ(u, (x + x + 1) * (1.0f / (w + w)));
    EXPECT_EQ(v, (y + y + 1) * (1.0f / (h + h)));
  }
}

// The pixel position of a unit point at a level, as the sampler forms it.
float PixelX(const PyramidDescriptor* p, int32 level, float u) { return float(p->samplerWidth[level]) * u - 0.5f; }
float PixelY(const PyramidDescriptor* p, int32 level, float v) { return float(p->samplerHeight[level]) * v - 0.5f; }

float GraySample(const Globals* g, const PyramidDescriptor* p, int32 level, float u, float v) {
  return gauss_pyramid_sample1(g, p, level, PixelX(p, level, u), PixelY(p, level, v));
}

std::array<float, 4> ColourSample(const Globals* g, const PyramidDescriptor* p, int32 level, float u, float v) {
  std::vector<float> c = SampleAnyKind(g, p, level, PixelX(p, level, u), PixelY(p, level, v));
  return {c[0], c[1], c[2], c[3]};
}

float Blend(float s0, float s1, float fraction) { return s0 + (s1 - s0) * fraction; }

// Fills level 0 with noise in the kind's range and builds the other levels.
void FillAndReduce(PyramidDescriptor* p, unsigned seed) {
  int32 w = p->levelWidth[0], h = p->levelHeight[0];
  switch (p->pyrkind) {
    case kPyrGray8bit:
      WriteLevel(p, 0, UniformIntImage(w, h, 1, 0, 255, seed));
      break;
    case kPyrColor32bit:
      WriteLevel(p, 0, UniformIntImage(w, h, 4, 0, 255, seed));
      break;
    case kPyrColor64bit:
      WriteLevel(p, 0, UniformIntImage(w, h, 4, 0, 32768, seed));
      break;
    case kPyrColor128bit:
      WriteLevel(p, 0, UniformFloatImage(w, h, 4, 0.0f, 1.0f, seed));
      break;
    default:
      break;
  }
  paint_mipmap_of_pyramid(p);
}

// On a 512 x 512 level 0, u = 0.5 is pixel position 255.5, the border of
// columns 255 and 256.
TEST(UnitSamplers, HalfOfA512LevelIsTheBorderAt255Point5) {
  SamplerEnvironment env;
  TestPyramid pyramid(&env.globals, 512, 512, kPyrGray8bit);
  ASSERT_TRUE(pyramid.ok());
  FillAndReduce(pyramid.get(), 1);
  EXPECT_EQ(PixelX(pyramid.get(), 0, 0.5f), 255.5f);
  for (float v : {0.5f, 0.3f, 0.0f, 1.0f})
    EXPECT_EQ(blurred_unit_gauss_pyramid_sample1(&env.globals, pyramid.get(), 0, 0.0f, 0.5f, v),
              gauss_pyramid_sample1(&env.globals, pyramid.get(), 0, 255.5f, 512.0f * v - 0.5f))
        << v;
}

// Levels above lastLevel - 1 clamp to lastLevel - 1 (so level 12 of a
// lastLevel 9 pyramid blends levels 8 and 9); negative levels clamp to 0;
// the fraction is kept; the result is s0 + (s1 - s0) x fraction exactly.
TEST(UnitSamplers, GrayLevelClampAndBlend) {
  SamplerEnvironment env;
  TestPyramid pyramid(&env.globals, 512, 512, kPyrGray8bit);
  ASSERT_TRUE(pyramid.ok());
  ASSERT_EQ(pyramid->lastLevel, 9);
  FillAndReduce(pyramid.get(), 2);
  const PyramidDescriptor* p = pyramid.get();
  struct Case {
    int32 level;
    float fraction;
    int32 first;  // the level the sample starts at
  };
  const Case cases[] = {{12, 0.3f, 8}, {9, 0.3f, 8}, {8, 0.75f, 8}, {-3, 0.0f, 0}, {-3, 0.5f, 0},
                        {0, 0.0f, 0},  {2, 0.25f, 2}, {5, 1.0f, 5}, {12, 0.0f, 8}};
  const std::pair<float, float> points[] = {{0.5f, 0.5f}, {0.1f, 0.9f}, {0.013f, 0.77f}, {-0.2f, 1.3f}, {1, 0}};
  for (const Case& c : cases)
    for (auto [u, v] : points) {
      float s0 = GraySample(&env.globals, p, c.first, u, v);
      float expected = c.fraction == 0.0f ? s0 : Blend(s0, GraySample(&env.globals, p, c.first + 1, u, v), c.fraction);
      EXPECT_EQ(blurred_unit_gauss_pyramid_sample1(&env.globals, p, c.level, c.fraction, u, v), expected)
          << "level " << c.level << " fraction " << c.fraction << " at (" << u << ", " << v << ")";
    }
  // The published case spelled out: 0.7 of level 8 and 0.3 of level 9.
  float s8 = GraySample(&env.globals, p, 8, 0.4f, 0.6f), s9 = GraySample(&env.globals, p, 9, 0.4f, 0.6f);
  EXPECT_EQ(blurred_unit_gauss_pyramid_sample1(&env.globals, p, 12, 0.3f, 0.4f, 0.6f), s8 + (s9 - s8) * 0.3f);
  EXPECT_NEAR(blurred_unit_gauss_pyramid_sample1(&env.globals, p, 12, 0.3f, 0.4f, 0.6f), 0.7f * s8 + 0.3f * s9,
              1e-3f);  // the same blend, up to float rounding of the other form
}

// A 1 x 1 image: both levels hold the one pixel (below 163 the reduction
// keeps it), so every (u, v) samples to it at fraction 0.
TEST(UnitSamplers, OnePixelImageGivesItsPixelEverywhere) {
  SamplerEnvironment env;
  TestPyramid gray(&env.globals, 1, 1, kPyrGray8bit);
  TestPyramid c32(&env.globals, 1, 1, kPyrColor32bit);
  TestPyramid c64(&env.globals, 1, 1, kPyrColor64bit);
  TestPyramid c128(&env.globals, 1, 1, kPyrColor128bit);
  ASSERT_TRUE(gray.ok() && c32.ok() && c64.ok() && c128.ok());
  set_pyramid_sample_point1(0, 0, gray.get(), 0, 137);
  set_pyramid_sample_point4(0, 0, c32.get(), 0, 12, 99, 160, 255);
  set_pyramid_sample_point64bit(0, 0, c64.get(), 0, 1000, 16384, 32768, 7);
  set_pyramid_sample_point128bit_floats(0, 0, c128.get(), 0, 0.25f, 0.5f, 1.0f, 2.0f);
  for (PyramidDescriptor* p : {gray.get(), c32.get(), c64.get(), c128.get()}) paint_mipmap_of_pyramid(p);
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> unit(-0.5f, 1.5f);
  for (int n = 0; n < 200; ++n) {
    float u = unit(rng), v = unit(rng);
    for (int32 level : {0, 1, 5, -2}) {
      EXPECT_EQ(blurred_unit_gauss_pyramid_sample1(&env.globals, gray.get(), level, 0.0f, u, v), 137.0f);
      float c[4];
      blurred_unit_gauss_pyramid_sampleColorcall(&env.globals, c32.get(), level, 0.0f, u, v, &c[0], &c[1], &c[2],
                                                 &c[3]);
      EXPECT_EQ(c[0], 12.0f);
      EXPECT_EQ(c[1], 99.0f);
      EXPECT_EQ(c[2], 160.0f);
      EXPECT_EQ(c[3], 255.0f);
      blurred_unit_gauss_pyramid_sampleColorcall(&env.globals, c64.get(), level, 0.0f, u, v, &c[0], &c[1], &c[2],
                                                 &c[3]);
      EXPECT_EQ(c[0], 1000.0f);
      EXPECT_EQ(c[1], 16384.0f);
      EXPECT_EQ(c[2], 32768.0f);
      EXPECT_EQ(c[3], 7.0f);
      // Float weights sum to 1 only up to rounding, so a flat float level
      // samples to its value within a few units in the last place.
      blurred_unit_gauss_pyramid_sampleColorcall(&env.globals, c128.get(), level, 0.0f, u, v, &c[0], &c[1], &c[2],
                                                 &c[3]);
      EXPECT_NEAR(c[0], 0.25f, 1e-6f);
      EXPECT_NEAR(c[1], 0.5f, 1e-6f);
      EXPECT_NEAR(c[2], 1.0f, 2e-6f);
      EXPECT_NEAR(c[3], 2.0f, 4e-6f);
    }
  }
}

// The colour sampler goes through the pixel sampler of each kind, with the
// same level clamp and blend per channel; the in-place form agrees.
TEST(UnitSamplers, ColourKindsUseTheirSamplerAndBlendPerChannel) {
  SamplerEnvironment env;
  unsigned seed = 20;
  for (int32 kind : {kPyrColor32bit, kPyrColor64bit, kPyrColor128bit}) {
    SCOPED_TRACE(KindName(kind));
    TestPyramid pyramid(&env.globals, 600, 300, kind);
    ASSERT_TRUE(pyramid.ok());
    FillAndReduce(pyramid.get(), seed++);
    const PyramidDescriptor* p = pyramid.get();
    int32 last = p->lastLevel;
    struct Case {
      int32 level;
      float fraction;
      int32 first;
    };
    const Case cases[] = {{0, 0.0f, 0},   {0, 0.5f, 0},         {-3, 0.0f, 0},       {-3, 0.25f, 0}, {3, 0.6f, 3},
                          {last, 0.3f, last - 1}, {last + 3, 0.3f, last - 1}, {last - 1, 0.0f, last - 1}};
    const std::pair<float, float> points[] = {{0.5f, 0.5f}, {0.853f, 0.002f}, {0.3f, 0.61f}, {1.1f, -0.05f}};
    for (const Case& c : cases)
      for (auto [u, v] : points) {
        std::array<float, 4> s0 = ColourSample(&env.globals, p, c.first, u, v);
        std::array<float, 4> expected = s0;
        if (c.fraction != 0.0f) {
          std::array<float, 4> s1 = ColourSample(&env.globals, p, c.first + 1, u, v);
          for (int i = 0; i < 4; ++i) expected[i] = Blend(s0[i], s1[i], c.fraction);
        }
        std::array<float, 4> got{}, inlined{};
        blurred_unit_gauss_pyramid_sampleColorcall(&env.globals, p, c.level, c.fraction, u, v, &got[0], &got[1],
                                                   &got[2], &got[3]);
        blurred_unit_gauss_pyramid_sampleColor(&env.globals, p, c.level, c.fraction, u, v, &inlined[0], &inlined[1],
                                               &inlined[2], &inlined[3]);
        for (int i = 0; i < 4; ++i) {
          EXPECT_EQ(got[i], expected[i]) << "level " << c.level << " fraction " << c.fraction << " at (" << u << ", "
                                         << v << ") ch" << i;
          EXPECT_EQ(inlined[i], got[i]);
        }
      }
  }
}

// With fraction 0 the next smaller level is not read: a NaN there does not
// reach the result, while any fraction above 0 brings it in.
TEST(UnitSamplers, FractionZeroDoesNotReadTheNextLevel) {
  SamplerEnvironment env;
  TestPyramid pyramid(&env.globals, 40, 40, kPyrColor128bit);
  ASSERT_TRUE(pyramid.ok());
  FillAndReduce(pyramid.get(), 31);
  float nan = std::numeric_limits<float>::quiet_NaN();
  for (int32 y = 0; y < pyramid->levelHeight[1]; ++y)
    for (int32 x = 0; x < pyramid->levelWidth[1]; ++x)
      set_pyramid_sample_point128bit_floats(x, y, pyramid.get(), 1, nan, nan, nan, nan);
  float c[4];
  blurred_unit_gauss_pyramid_sampleColorcall(&env.globals, pyramid.get(), 0, 0.0f, 0.4f, 0.6f, &c[0], &c[1], &c[2],
                                             &c[3]);
  for (float v : c) EXPECT_FALSE(std::isnan(v));
  blurred_unit_gauss_pyramid_sampleColorcall(&env.globals, pyramid.get(), 0, 0.5f, 0.4f, 0.6f, &c[0], &c[1], &c[2],
                                             &c[3]);
  for (float v : c) EXPECT_TRUE(std::isnan(v));
}

// A pyramid without tiles gives 0.
TEST(UnitSamplers, PyramidWithoutTilesGivesZero) {
  SamplerEnvironment env;
  TestPyramid gray(&env.globals, 64, 64, kPyrGray8bit);
  TestPyramid colour(&env.globals, 64, 64, kPyrColor32bit);
  ASSERT_TRUE(gray.ok() && colour.ok());
  FillAndReduce(gray.get(), 1);
  FillAndReduce(colour.get(), 2);
  DisposePyramidData(gray.get());
  DisposePyramidData(colour.get());
  EXPECT_EQ(blurred_unit_gauss_pyramid_sample1(&env.globals, gray.get(), 2, 0.5f, 0.3f, 0.3f), 0.0f);
  float c[4] = {1, 1, 1, 1};
  blurred_unit_gauss_pyramid_sampleColorcall(&env.globals, colour.get(), 2, 0.5f, 0.3f, 0.3f, &c[0], &c[1], &c[2],
                                             &c[3]);
  for (float v : c) EXPECT_EQ(v, 0.0f);
}

}  // namespace
