// Whole-image pyramid operations: copy, scale, fill, alpha and raw loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/Storage.h"
#include "pyramids/FilterTables.h"
#include "pyramids/LevelReduction.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/Painting.h"
#include "pyramids/PyramidAllocation.h"
#include "pyramids/UnitSamplers.h"

namespace {

class Painting : public ::testing::Test {
 protected:
  // The Gaussian tables live in the storage that globals_ points to, so both must be ready before
  // a test samples a pyramid through &globals_.
  void SetUp() override {
    globals_.storage = &storage_;
    FillGaussianPyrTables(&storage_);
  }
  void TearDown() override {
    for (PyramidDescriptor* p : made_) DisposePyramidData(p);
  }
  // Hands out the next slot of the fixed array, so the pointers stay valid for the whole test and
  // TearDown can release them. A test may call this at most four times. The check is EXPECT_TRUE
  // because ASSERT_TRUE cannot be used in a function that returns a value.
  PyramidDescriptor* make(int32 width, int32 height, int32 kind) {
    auto* p = &pyramids_[made_.size()];
    InitPyramidProcs(p, &globals_);
    EXPECT_TRUE(TryToAllocatePyramid_new(p, width, height, kind, kPyrEdgeClamp));
    made_.push_back(p);
    return p;
  }
  std::array<int32, 4> pixel(const PyramidDescriptor* p, int32 x, int32 y, int32 level = 0) {
    std::array<int32, 4> c{};
    get_pyramid_sample_pointColorcall(x, y, p, level, &c[0], &c[1], &c[2], &c[3]);
    return c;
  }
  Storage storage_{};
  Globals globals_{};
  PyramidDescriptor pyramids_[4]{};
  std::vector<PyramidDescriptor*> made_;
};

// A colour level whose channels encode the position.
void fillGradient(PyramidDescriptor* p) {
  // Channels wrap at 256, so in a 512-wide level columns 3 and 259 look alike. Alpha is a constant
  // 200, which tells a copied alpha apart from one forced to 255.
  for (int32 y = 0; y < p->levelHeight[0]; ++y)
    for (int32 x = 0; x < p->levelWidth[0]; ++x) set_pyramid_sample_point4(x, y, p, 0, x & 255, y & 255, (x ^ y) & 255, 200);
}

TEST_F(Painting, EqualSizesCopyExactlyAndRebuildTheLevels) {
  PyramidDescriptor* source = make(128, 128, kPyrColor32bit);
  PyramidDescriptor* target = make(128, 128, kPyrColor32bit);
  fillGradient(source);
  // Only level 0 of the source has been painted, so the non-zero pixel expected at level 1 of the
  // target below has to come from rebuilding its levels there.
  CopyOrScalePyrToPyr(source, target);
  for (int32 y = 0; y < 128; y += 7)
    for (int32 x = 0; x < 128; x += 5) ASSERT_EQ(pixel(target, x, y), pixel(source, x, y)) << x << "," << y;
  EXPECT_NE(pixel(target, 3, 3, 1), (std::array<int32, 4>{})) << "smaller levels were rebuilt";
}

TEST_F(Painting, ScalingSamplesAtTheLevelOfDetailOfTheWidths) {
  PyramidDescriptor* source = make(512, 512, kPyrColor32bit);
  PyramidDescriptor* target = make(128, 128, kPyrColor32bit);
  fillGradient(source);
  paint_mipmap_of_pyramid(source);
  CopyOrScalePyrToPyr(source, target);  // log2(512 / 128) - 0.5 = level 1.5
  // The points lie on the anti-diagonal, where x and y differ, so swapped coordinates would show
  // up.
  for (int32 i : {0, 17, 64, 127}) {
    float u, v, c[4];
    IntegerScanToUnitary2(i, 127 - i, &u, &v, 128.0f, 128.0f);
    // Level of detail 1.5 is passed as whole level 1 plus fraction 0.5. The expected bytes then
    // come from truncating and clamping these floats, and alpha must be 255 although the source
    // holds 200.
    blurred_unit_gauss_pyramid_sampleColorcall(&globals_, source, 1, 0.5f, u, v, &c[0], &c[1], &c[2], &c[3]);
    std::array<int32, 4> expected{std::clamp(int32(c[0]), 0, 255), std::clamp(int32(c[1]), 0, 255),
                                  std::clamp(int32(c[2]), 0, 255), 255};
    EXPECT_EQ(pixel(target, i, 127 - i), expected) << i;
  }
}

TEST_F(Painting, NarrowerSourcesSampleLevelZero) {
  PyramidDescriptor* source = make(40, 40, kPyrColor32bit);
  PyramidDescriptor* target = make(100, 100, kPyrColor32bit);
  fillGradient(source);
  paint_mipmap_of_pyramid(source);
  // Here log2(40 / 100) - 0.5 is about -1.8. No level lies below 0, so the expected sample uses
  // level 0 with fraction 0.
  CopyOrScalePyrToPyr(source, target);
  float u, v, c[4];
  IntegerScanToUnitary2(50, 20, &u, &v, 100.0f, 100.0f);
  blurred_unit_gauss_pyramid_sampleColorcall(&globals_, source, 0, 0.0f, u, v, &c[0], &c[1], &c[2], &c[3]);
  EXPECT_EQ(pixel(target, 50, 20)[0], std::clamp(int32(c[0]), 0, 255));
}

TEST_F(Painting, SixteenBitSourcesBecomeBytesByTheirOwnRule) {
  // The expected bytes fit (value + 1) / 128, truncated and capped at 255: 127 gives 1, 126 gives
  // 0 and 16384 gives 128. Scaling by 255 / 32768 would truncate the last to 127.
  struct Case {
    int32 value, byte;
  } cases[] = {{32768, 255}, {32767, 255}, {127, 1}, {126, 0}, {0, 0}, {16384, 128}};
  for (const Case& c : cases) {
    // Local pyramids, released at the end of each pass, because six cases need twelve of them and
    // the fixture has room for four.
    PyramidDescriptor source{}, target{};
    InitPyramidProcs(&source, &globals_);
    InitPyramidProcs(&target, &globals_);
    ASSERT_TRUE(TryToAllocatePyramid_new(&source, 8, 8, kPyrColor64bit, kPyrEdgeClamp));
    ASSERT_TRUE(TryToAllocatePyramid_new(&target, 4, 4, kPyrColor32bit, kPyrEdgeClamp));
    PaintLevelSolidColor(&source, 0, c.value, c.value, c.value, 32768);
    // Going from 8 to 4 pixels gives level of detail 0.5, between levels 0 and 1, so level 1 must
    // be painted too. With one solid colour the sample position does not matter.
    paint_mipmap_of_pyramid(&source);
    CopyOrScalePyrToPyr(&source, &target);
    EXPECT_EQ(pixel(&target, 1, 2)[0], c.byte) << c.value;
    DisposePyramidData(&source);
    DisposePyramidData(&target);
  }
}

TEST_F(Painting, SolidFillCoversEveryTileOfTheLevel) {
  PyramidDescriptor* colour = make(700, 3, kPyrColor32bit);
  // Column 699 lies beyond the first 512-wide tile, so the fill must reach the second one. Alpha
  // 260 keeps its low 8 bits, which gives 4.
  PaintLevelSolidColor(colour, 0, 1, 2, 3, 260);
  EXPECT_EQ(pixel(colour, 0, 0), (std::array<int32, 4>{1, 2, 3, 4}));
  EXPECT_EQ(pixel(colour, 699, 2), (std::array<int32, 4>{1, 2, 3, 4}));
  PyramidDescriptor* deep = make(3, 700, kPyrColor64bit);
  PaintLevelSolidColor(deep, 1, 9, 8, 7, 6);
  EXPECT_EQ(pixel(deep, 1, 349, 1), (std::array<int32, 4>{9, 8, 7, 6}));
}

TEST_F(Painting, GreyGoesIntoAlphaOverTheOverlap) {
  PyramidDescriptor* colour = make(128, 128, kPyrColor32bit);
  PyramidDescriptor* grey = make(100, 100, kPyrGray8bit);
  PaintLevelSolidColor(colour, 0, 10, 20, 30, 40);
  for (int32 y = 0; y < 100; ++y)
    for (int32 x = 0; x < 100; ++x) set_pyramid_sample_point1(x, y, grey, 0, x + y);
  // At (99, 98) the grey value is 99 + 98 = 197, and it replaces only the alpha of 40. Column 100
  // is the first one past the grey image; a copy that ran on with clamped reads would leave 99 + 5
  // = 104 there.
  Copy1ToAlpha4(grey, colour, 0);
  EXPECT_EQ(pixel(colour, 99, 98), (std::array<int32, 4>{10, 20, 30, 197}));
  EXPECT_EQ(pixel(colour, 100, 5), (std::array<int32, 4>{10, 20, 30, 40})) << "outside the overlap";
}

TEST_F(Painting, RawBytesFillLevelZeroRowMajor) {
  std::vector<uint8> bytes(384 * 384);
  // The step of 31 makes the neighbours of the first byte differ: bytes[1] is 31 and bytes[384] is
  // 11904 & 255 = 128, so swapping rows and columns would be noticed.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8(i * 31);
  PyramidDescriptor* grey = make(384, 384, kPyrGray8bit);
  CopyRawToPyramid(bytes.data(), grey, 384, 384);
  EXPECT_EQ(get_pyramid_sample_point1(1, 0, grey, 0), bytes[1]);
  EXPECT_EQ(get_pyramid_sample_point1(0, 1, grey, 0), bytes[384]);

  // The raw rows are 600 bytes long without a break, while the level splits each row after column
  // 511. Columns 511 and 512 check both sides of that seam.
  std::vector<uint8> wide(600 * 3);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = uint8(i * 13 + 1);
  PyramidDescriptor* twoTiles = make(600, 3, kPyrGray8bit);
  CopyRawToPyramid(wide.data(), twoTiles, 600, 3);
  for (int32 x : {0, 511, 512, 599})
    for (int32 y : {0, 2}) EXPECT_EQ(get_pyramid_sample_point1(x, y, twoTiles, 0), wide[size_t(y) * 600 + size_t(x)]);

  // A colour target takes three bytes per pixel, so the second pixel starts at the fourth byte,
  // and alpha is filled in as 255.
  std::vector<uint8> rgb = {1, 2, 3, 4, 5, 6};
  PyramidDescriptor* colour = make(2, 1, kPyrColor32bit);
  CopyRawToPyramid(rgb.data(), colour, 2, 1);
  EXPECT_EQ(pixel(colour, 1, 0), (std::array<int32, 4>{4, 5, 6, 255}));
}

TEST_F(Painting, LevelCopyNeedsTheSameKind) {
  PyramidDescriptor* a = make(4, 4, kPyrColor32bit);
  PyramidDescriptor* b = make(4, 4, kPyrColor64bit);
  PaintLevelSolidColor(a, 0, 1, 1, 1, 1);
  PaintLevelSolidColor(b, 0, 7, 7, 7, 7);
  // The kinds differ in pixel size, so the copy must leave the target as it was, still holding 7
  // in each channel.
  CopyLevelToLevelSlowly(a, b, 0, 0);
  EXPECT_EQ(pixel(b, 0, 0), (std::array<int32, 4>{7, 7, 7, 7}));
}

}  // namespace
