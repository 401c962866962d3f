// Level sizes of an allocated pyramid and the 2:1 reduction that builds its
// smaller levels, checked against plain-array oracles written from the
// rules: the level chain (halve rounding up, an odd half above 2 gets 1
// added, stop at the first 1 x 1 level after level 0) and the reduction
// kernel with clamped taps and the per-kind scaling and clamping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "pyramids/LevelReduction.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/support/PyramidTestSupport.h"

namespace {

// ---------------------------------------------------------------------------
// Level chain oracle.

int32 NextLevelSide(int32 n) {
  int32 half = (n + 1) / 2;
  if (half > 2 && (half & 1)) half += 1;
  return half;
}

// Every level's (width, height), level 0 first, ending at the first 1 x 1
// level after level 0.
std::vector<std::pair<int32, int32>> LevelChain(int32 width, int32 height) {
  std::vector<std::pair<int32, int32>> chain{{width, height}};
  do {
    width = NextLevelSide(width);
    height = NextLevelSide(height);
    chain.emplace_back(width, height);
  } while (width != 1 || height != 1);
  return chain;
}

::testing::AssertionResult GeometryMatches(const PyramidDescriptor* p, int32 width, int32 height) {
  auto chain = LevelChain(width, height);
  int32 last = int32(chain.size()) - 1;
  if (p->lastLevel != last)
    return ::testing::AssertionFailure() << width << " x " << height << ": lastLevel " << p->lastLevel
                                         << ", expected " << last;
  for (int32 l = 0; l <= last; ++l) {
    auto [w, h] = chain[size_t(l)];
    if (p->levelWidth[l] != w || p->levelHeight[l] != h || p->samplerWidth[l] != w || p->samplerHeight[l] != h ||
        p->levelMaxX[l] != w - 1 || p->levelMaxY[l] != h - 1)
      return ::testing::AssertionFailure()
             << width << " x " << height << " level " << l << ": " << p->levelWidth[l] << " x " << p->levelHeight[l]
             << " (sampler " << p->samplerWidth[l] << " x " << p->samplerHeight[l] << ", max " << p->levelMaxX[l]
             << ", " << p->levelMaxY[l] << "), expected " << w << " x " << h;
  }
  return ::testing::AssertionSuccess();
}

TEST(LevelReductionChain, OracleAgreesWithThePublishedExamples) {
  auto widths = [](int32 n) {
    std::vector<int32> out;
    for (auto [w, h] : LevelChain(n, 1)) out.push_back(w);
    return out;
  };
  EXPECT_EQ(widths(300), (std::vector<int32>{300, 150, 76, 38, 20, 10, 6, 4, 2, 1}));
  EXPECT_EQ(widths(384), (std::vector<int32>{384, 192, 96, 48, 24, 12, 6, 4, 2, 1}));
  EXPECT_EQ(LevelChain(512, 512).size(), 10u);
  EXPECT_EQ(LevelChain(128, 128).size(), 8u);
  EXPECT_EQ(LevelChain(1, 1).size(), 2u);
  EXPECT_EQ(LevelChain(2, 2), (std::vector<std::pair<int32, int32>>{{2, 2}, {1, 1}}));
}

// Every side 1..2100 as n x 1 and 1 x n (one axis reaching 1 first stays 1
// while the other goes on), n x n for a sample of n (every n up to 80, the
// sizes around tile multiples, then a stride), a few unequal pairs, and the
// largest side 32767 along one axis. 32767 x 32767 is left out: as
// kPyrGray8bit it takes about 1.4 GB.
TEST(LevelReductionChain, AllocatedLevelSizesFollowTheHalvingRule) {
  Globals globals{};
  PyramidDescriptor pyramid{};
  InitPyramidProcs(&pyramid, &globals);
  auto check = [&](int32 w, int32 h) {
    ASSERT_TRUE(TryToAllocatePyramid_new(&pyramid, w, h, kPyrGray8bit, kPyrEdgeClamp)) << w << " x " << h;
    EXPECT_TRUE(GeometryMatches(&pyramid, w, h));
  };
  for (int32 n = 1; n <= 2100; ++n) {
    check(n, 1);
    check(1, n);
  }
  std::vector<int32> squares;
  for (int32 n = 1; n <= 80; ++n) squares.push_back(n);
  for (int32 m : {511, 512, 513, 1023, 1024, 1025, 1535, 1536, 1537, 2047, 2048, 2049, 2099, 2100})
    squares.push_back(m);
  for (int32 n = 81; n <= 2100; n += 97) squares.push_back(n);
  for (int32 n : squares) check(n, n);
  for (auto [w, h] : std::vector<std::pair<int32, int32>>{{300, 7}, {7, 300}, {1031, 517}, {3, 5}, {2100, 3},
                                                           {513, 512}, {32767, 2}, {5, 32767}})
    check(w, h);
  check(32767, 1);
  check(1, 32767);
  DisposePyramidData(&pyramid);
}

// ---------------------------------------------------------------------------
// Reduction oracle.

// The 6 x 6 kernel over columns 2x-2..2x+3 and rows 2y-2..2y+3 of level L;
// the zero corners are skipped.
constexpr int32 kKernel[6][6] = {
    {0, 1, 4, 4, 1, 0},     {1, 16, 64, 64, 16, 1}, {4, 64, 256, 256, 64, 4},
    {4, 64, 256, 256, 64, 4}, {1, 16, 64, 64, 16, 1}, {0, 1, 4, 4, 1, 0},
};

TEST(LevelReductionOracle, KernelSumsTo1640) {
  int32 sum = 0, taps = 0;
  for (auto& row : kKernel)
    for (int32 w : row) {
      sum += w;
      taps += w != 0;
    }
  EXPECT_EQ(sum, 1640);
  EXPECT_EQ(taps, 32);
}

int32 TruncatedIntegerScale(int64_t sum) { return int32(float(sum) * (1.0f / 1630)); }

// One reduction step of an integer kind, slopes included, from level L
// (src) to a level of dstW x dstH.
IntImage ReduceIntegerOracle(const IntImage& src, int32 kind, int32 dstW, int32 dstH) {
  IntImage dst(dstW, dstH, src.channels);
  for (int32 y = 0; y < dstH; ++y)
    for (int32 x = 0; x < dstW; ++x)
      for (int32 c = 0; c < src.channels; ++c) {
        if (kind == kPyrSlopes48bit) {
          int32 box = src.clamped(2 * x, 2 * y, c) + src.clamped(2 * x + 1, 2 * y, c) +
                      src.clamped(2 * x, 2 * y + 1, c) + src.clamped(2 * x + 1, 2 * y + 1, c);
          int32 v = c < 2 ? box / 2 : box / 4;  // C++ division truncates toward zero
          dst.at(x, y, c) = std::clamp(v, -32767, 32767);
          continue;
        }
        int64_t sum = 0;
        for (int32 r = 0; r < 6; ++r)
          for (int32 k = 0; k < 6; ++k)
            if (kKernel[r][k]) sum += int64_t(kKernel[r][k]) * src.clamped(2 * x - 2 + k, 2 * y - 2 + r, c);
        int32 v = TruncatedIntegerScale(sum);
        switch (kind) {
          case kPyrGray8bit:
          case kPyrColor32bit:
            v = std::min(v, 255);
            break;
          case kPyrGray16bit:
            v = std::clamp(v, 0, 32768);
            break;
          case kPyrColor64bit:
            v = std::min(v, 32768);
            break;
          default:
            break;
        }
        dst.at(x, y, c) = v;
      }
  return dst;
}

// One reduction step of a float kind: each product formed in float and
// added in reading order (rows top to bottom, columns left to right).
FloatImage ReduceFloatOracle(const FloatImage& src, int32 dstW, int32 dstH) {
  FloatImage dst(dstW, dstH, src.channels);
  for (int32 y = 0; y < dstH; ++y)
    for (int32 x = 0; x < dstW; ++x)
      for (int32 c = 0; c < src.channels; ++c) {
        float sum = 0.0f;
        for (int32 r = 0; r < 6; ++r)
          for (int32 k = 0; k < 6; ++k)
            if (kKernel[r][k]) sum += float(kKernel[r][k]) * src.clamped(2 * x - 2 + k, 2 * y - 2 + r, c);
        dst.at(x, y, c) = std::clamp(sum * (1.0f / 1640), 0.0f, 65535.0f);
      }
  return dst;
}

template <typename T>
::testing::AssertionResult SameImage(const PlainImage<T>& got, const PlainImage<T>& want, double tolerance,
                                     const std::string& what) {
  if (got.width != want.width || got.height != want.height || got.channels != want.channels)
    return ::testing::AssertionFailure() << what << ": size " << got.width << " x " << got.height << " x "
                                         << got.channels << ", expected " << want.width << " x " << want.height
                                         << " x " << want.channels;
  std::ostringstream out;
  int32 bad = 0;
  for (int32 y = 0; y < got.height; ++y)
    for (int32 x = 0; x < got.width; ++x)
      for (int32 c = 0; c < got.channels; ++c) {
        double g = double(got.at(x, y, c)), w = double(want.at(x, y, c));
        if (std::fabs(g - w) <= tolerance) continue;
        if (bad++ < 8) out << "\n  (" << x << ", " << y << ") ch" << c << ": got " << g << ", expected " << w;
      }
  if (bad == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": " << bad << " values differ" << out.str();
}

struct ReductionCase {
  int32 width;
  int32 height;
};

// Odd sizes spanning several tiles plus tiny ones whose every tap clamps.
const ReductionCase kReductionSizes[] = {{1031, 517}, {3, 5}, {5, 3}, {1, 1}, {2, 2}, {1, 7}, {9, 1}, {513, 2}};

const int32 kIntegerKinds[] = {kPyrGray8bit, kPyrGray16bit, kPyrColor32bit, kPyrColor64bit, kPyrSlopes48bit};

// Integer kinds and slopes: every level equals the oracle applied to the
// level before it, exactly (integer sums; the one float step, the product
// with 1/1630, is the same operation on both sides).
TEST(LevelReduction, IntegerKindsMatchTheOracleExactly) {
  Globals globals{};
  unsigned seed = 1;
  for (int32 kind : kIntegerKinds)
    for (const ReductionCase& size : kReductionSizes) {
      SCOPED_TRACE(KindName(kind) + " " + std::to_string(size.width) + " x " + std::to_string(size.height));
      TestPyramid pyramid(&globals, size.width, size.height, kind);
      ASSERT_TRUE(pyramid.ok());
      WriteLevel(pyramid.get(), 0, RandomIntImage(size.width, size.height, kind, seed++));
      EXPECT_EQ(paint_mipmap_of_pyramid(pyramid.get()), pyramid.get());
      for (int32 l = 0; l < pyramid->lastLevel; ++l) {
        IntImage want = ReduceIntegerOracle(ReadIntLevel(pyramid.get(), l), kind, pyramid->levelWidth[l + 1],
                                            pyramid->levelHeight[l + 1]);
        EXPECT_TRUE(SameImage(ReadIntLevel(pyramid.get(), l + 1), want, 0.0, "level " + std::to_string(l + 1)));
      }
    }
}

// Float kinds. The oracle adds the 32 products in reading order; the
// tolerance is zero because the implementation turns out to add them in
// that same order. A different order would be within the rules and would
// move results by a few units in the last place of the sum.
TEST(LevelReduction, FloatKindsMatchTheOracle) {
  Globals globals{};
  unsigned seed = 100;
  for (int32 kind : {kPyrGray32bitFloat, kPyrColor128bit})
    for (const ReductionCase& size : kReductionSizes) {
      SCOPED_TRACE(KindName(kind) + " " + std::to_string(size.width) + " x " + std::to_string(size.height));
      TestPyramid pyramid(&globals, size.width, size.height, kind);
      ASSERT_TRUE(pyramid.ok());
      WriteLevel(pyramid.get(), 0, RandomFloatImage(size.width, size.height, kind, seed++));
      paint_mipmap_of_pyramid(pyramid.get());
      for (int32 l = 0; l < pyramid->lastLevel; ++l) {
        FloatImage want =
            ReduceFloatOracle(ReadFloatLevel(pyramid.get(), l), pyramid->levelWidth[l + 1], pyramid->levelHeight[l + 1]);
        EXPECT_TRUE(SameImage(ReadFloatLevel(pyramid.get(), l + 1), want, 0.0, "level " + std::to_string(l + 1)));
      }
    }
}

// kPyrGray16bitUnit has no reduction: whatever its smaller levels hold stays.
TEST(LevelReduction, Gray16bitUnitLevelsAreLeftAlone) {
  Globals globals{};
  TestPyramid pyramid(&globals, 37, 21, kPyrGray16bitUnit);
  ASSERT_TRUE(pyramid.ok());
  std::vector<IntImage> before;
  for (int32 l = 0; l <= pyramid->lastLevel; ++l) {
    IntImage image = UniformIntImage(pyramid->levelWidth[l], pyramid->levelHeight[l], 1, 0, 65535, 500 + l);
    WriteLevel(pyramid.get(), l, image);
    before.push_back(image);
  }
  paint_mipmap_of_pyramid(pyramid.get());
  for (int32 l = 0; l <= pyramid->lastLevel; ++l)
    EXPECT_TRUE(SameImage(ReadIntLevel(pyramid.get(), l), before[size_t(l)], 0.0, "level " + std::to_string(l)));
}

// A 1 x 1 image: all 32 taps read the one pixel, so the sum is 1640 v and
// the level-1 pixel is trunc(1640 v / 1630): v itself up to 162, v + 1 from 163.
TEST(LevelReduction, OnePixelImageKeepsValuesBelow163) {
  Globals globals{};
  struct Case {
    int32 value;
    int32 expected;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {100, 100}, {162, 162}, {163, 164}, {200, 201}, {254, 255}};
  for (int32 kind : {kPyrGray8bit, kPyrGray16bit, kPyrColor32bit, kPyrColor64bit})
    for (const Case& c : cases) {
      SCOPED_TRACE(KindName(kind) + " value " + std::to_string(c.value));
      TestPyramid pyramid(&globals, 1, 1, kind);
      ASSERT_TRUE(pyramid.ok());
      ASSERT_EQ(pyramid->lastLevel, 1);
      IntImage image(1, 1, ChannelsOfKind(kind));
      std::fill(image.values.begin(), image.values.end(), c.value);
      WriteLevel(pyramid.get(), 0, image);
      paint_mipmap_of_pyramid(pyramid.get());
      IntImage level1 = ReadIntLevel(pyramid.get(), 1);
      for (int32 v : level1.values) EXPECT_EQ(v, c.expected);
    }
}

// A 2 x 2 kPyrGray8bit image: every tap clamps into the block and each
// source pixel collects weight 410, so the pixel is trunc(410 (a+b+c+d) x
// 1/1630) with the product in float, capped at 255.
TEST(LevelReduction, TwoByTwoGrayCollects410PerPixel) {
  Globals globals{};
  struct Case {
    int32 a, b, c, d;
  };
  const Case cases[] = {{1, 2, 3, 4},     {100, 0, 0, 0},   {0, 0, 0, 255},   {200, 10, 50, 255},
                        {163, 163, 163, 163}, {255, 255, 255, 255}, {250, 251, 252, 253}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    TestPyramid pyramid(&globals, 2, 2, kPyrGray8bit);
    ASSERT_TRUE(pyramid.ok());
    ASSERT_EQ(pyramid->lastLevel, 1);
    set_pyramid_sample_point1(0, 0, pyramid.get(), 0, c.a);
    set_pyramid_sample_point1(1, 0, pyramid.get(), 0, c.b);
    set_pyramid_sample_point1(0, 1, pyramid.get(), 0, c.c);
    set_pyramid_sample_point1(1, 1, pyramid.get(), 0, c.d);
    paint_mipmap_of_pyramid(pyramid.get());
    int32 expected = std::min(int32(float(410 * (c.a + c.b + c.c + c.d)) * (1.0f / 1630)), 255);
    EXPECT_EQ(get_pyramid_sample_point1(0, 0, pyramid.get(), 1), expected)
        << c.a << " " << c.b << " " << c.c << " " << c.d;
  }
}

// Flat kPyrGray8bit images: 255 stays 255 on every level (the cap); 200
// brightens by the 1640/1630 step on each level, 201 then 202.
TEST(LevelReduction, FlatGrayImagesStepUpOrStayCapped) {
  Globals globals{};
  for (int32 value : {255, 200, 162, 163}) {
    SCOPED_TRACE(value);
    TestPyramid pyramid(&globals, 300, 200, kPyrGray8bit);
    ASSERT_TRUE(pyramid.ok());
    IntImage image(300, 200, 1);
    std::fill(image.values.begin(), image.values.end(), value);
    WriteLevel(pyramid.get(), 0, image);
    paint_mipmap_of_pyramid(pyramid.get());
    int32 expected = value;
    for (int32 l = 1; l <= pyramid->lastLevel; ++l) {
      expected = std::min(TruncatedIntegerScale(1640 * int64_t(expected)), 255);
      IntImage level = ReadIntLevel(pyramid.get(), l);
      EXPECT_TRUE(std::all_of(level.values.begin(), level.values.end(), [&](int32 v) { return v == expected; }))
          << "level " << l << " expected " << expected << ", pixel (0, 0) is " << level.values[0];
      if (value == 255) {
        EXPECT_EQ(expected, 255);
      }
      if (value == 200 && l == 1) {
        EXPECT_EQ(expected, 201);
      }
      if (value == 200 && l == 2) {
        EXPECT_EQ(expected, 202);
      }
    }
  }
}

// Float kinds clamp to 0..65535: 70000 everywhere reduces to 65535, -1 to 0.
TEST(LevelReduction, FloatKindsClampToZeroAnd65535) {
  Globals globals{};
  struct Case {
    float value;
    float expected;
  };
  for (int32 kind : {kPyrColor128bit, kPyrGray32bitFloat})
    for (Case c : {Case{70000.0f, 65535.0f}, Case{-1.0f, 0.0f}}) {
      SCOPED_TRACE(KindName(kind) + " " + std::to_string(c.value));
      TestPyramid pyramid(&globals, 9, 6, kind);
      ASSERT_TRUE(pyramid.ok());
      FloatImage image(9, 6, ChannelsOfKind(kind));
      std::fill(image.values.begin(), image.values.end(), c.value);
      WriteLevel(pyramid.get(), 0, image);
      paint_mipmap_of_pyramid(pyramid.get());
      for (int32 l = 1; l <= pyramid->lastLevel; ++l)
        for (float v : ReadFloatLevel(pyramid.get(), l).values) EXPECT_EQ(v, c.expected) << "level " << l;
    }
}

// UpdateNextSmallerLevel_core clips its rect in place (negative top-left to
// 0, bottom-right to the size of level L+1), computes exactly the pixels
// inside it and leaves the rest of level L+1 alone.
TEST(LevelReduction, UpdateClipsTheRectInPlaceAndWritesOnlyInsideIt) {
  Globals globals{};
  TestPyramid pyramid(&globals, 41, 23, kPyrGray8bit);
  ASSERT_TRUE(pyramid.ok());
  ASSERT_EQ(pyramid->levelWidth[1], 22);
  ASSERT_EQ(pyramid->levelHeight[1], 12);
  IntImage level0 = RandomIntImage(41, 23, kPyrGray8bit, 77);
  WriteLevel(pyramid.get(), 0, level0);
  IntImage want = ReduceIntegerOracle(level0, kPyrGray8bit, 22, 12);

  struct Case {
    Rect rect;     // top, left, bottom, right
    Rect clipped;  // as the caller sees it afterwards
  };
  const Case cases[] = {
      {{-5, -7, 3, 4}, {0, 0, 3, 4}},
      {{4, 10, 32000, 30000}, {4, 10, 12, 22}},
      {{-32000, -1, 500, 23}, {0, 0, 12, 22}},
      {{2, 3, 5, 9}, {2, 3, 5, 9}},
  };
  for (const Case& c : cases) {
    IntImage sentinel(22, 12, 1);
    std::fill(sentinel.values.begin(), sentinel.values.end(), 7);
    WriteLevel(pyramid.get(), 1, sentinel);
    Rect rect = c.rect;
    UpdateNextSmallerLevel_core(pyramid.get(), 0, &rect);
    EXPECT_EQ(rect.top, c.clipped.top);
    EXPECT_EQ(rect.left, c.clipped.left);
    EXPECT_EQ(rect.bottom, c.clipped.bottom);
    EXPECT_EQ(rect.right, c.clipped.right);
    IntImage got = ReadIntLevel(pyramid.get(), 1);
    for (int32 y = 0; y < 12; ++y)
      for (int32 x = 0; x < 22; ++x) {
        bool inside = y >= c.clipped.top && y < c.clipped.bottom && x >= c.clipped.left && x < c.clipped.right;
        EXPECT_EQ(got.at(x, y), inside ? want.at(x, y) : 7) << "(" << x << ", " << y << ")";
      }
  }

  // Past the last level nothing is computed (and nothing is touched).
  Rect rect{0, 0, 1, 1};
  UpdateNextSmallerLevel_core(pyramid.get(), pyramid->lastLevel, &rect);
}

// A pyramid without tiles is left as it is.
TEST(LevelReduction, PyramidWithoutTilesIsIgnored) {
  Globals globals{};
  TestPyramid pyramid(&globals, 20, 20, kPyrGray8bit);
  ASSERT_TRUE(pyramid.ok());
  DisposePyramidData(pyramid.get());
  ASSERT_EQ(pyramid->tileTable, nullptr);
  EXPECT_EQ(paint_mipmap_of_pyramid(pyramid.get()), pyramid.get());
  Rect rect{0, 0, 10, 10};
  UpdateNextSmallerLevel_core(pyramid.get(), 0, &rect);
  EXPECT_EQ(pyramid->tileTable, nullptr);
  EXPECT_EQ(pyramid->tileCount, 0);
}

}  // namespace
