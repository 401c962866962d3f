// Pyramid geometry, tiling and all-or-nothing allocation through the host's
// buffer suite.
#include <gtest/gtest.h>

#include <vector>

#include "core/Globals.h"
#include "host/ActiveInstance.h"
#include "host/HostBufferSuite.h"
#include "platform/memory/MacMemory.h"
#include "pyramids/PyramidAllocation.h"

namespace {

// A Globals whose host offers the buffer suite under test.
class PyramidAllocation : public ::testing::Test {
 protected:
  // The record gets the suite's procs and Globals gets the record before InitPyramidProcs runs, so
  // the descriptor binds to a chain that is already complete.
  void SetUp() override {
    record_.bufferProcs = suite_.procs();
    globals_.filterRecord = &record_;
    InitPyramidProcs(&pyramid_, &globals_);
  }
  void TearDown() override {
    // Disposal comes before the counts below; otherwise the pyramid's own tiles would show up as
    // buffers still live.
    DisposePyramidData(&pyramid_);
    // A test can end without resetting the platform failure it armed, as the image slot test does,
    // so it is cleared here.
    MacMemoryFailAllocation(0);
    EXPECT_EQ(suite_.liveBuffers(), 0u);
    EXPECT_EQ(suite_.unknownBufferCalls(), 0);
  }
  // The suite is declared before the scope that takes its address. Members are destroyed in
  // reverse order, so the scope ends while the suite still exists.
  HostBufferSuite suite_;
  ActiveScope<HostBufferSuite> active_{&suite_};
  FilterRecord record_{};
  Globals globals_{};
  PyramidDescriptor pyramid_{};
};

// Each side is halved rounding up, and a result above 2 that is odd goes up by one. From 300: 150,
// then 75 becomes 76, 38, then 19 becomes 20. The longer side decides how many levels there are,
// so 300 x 1 still reaches level 9.
TEST_F(PyramidAllocation, LevelSizesHalveAndEvenUpAboveTwo) {
  struct Case {
    int32 width, height;
    std::vector<int32> widths;
    int32 lastLevel;
  } cases[] = {
      {300, 1, {300, 150, 76, 38, 20, 10, 6, 4, 2, 1}, 9},
      {512, 512, {512, 256, 128, 64, 32, 16, 8, 4, 2, 1}, 9},
      {384, 384, {384, 192, 96, 48, 24, 12, 6, 4, 2, 1}, 9},
      {128, 128, {128, 64, 32, 16, 8, 4, 2, 1}, 7},
      {1, 1, {1, 1}, 1},  // two levels, both 1 x 1
      {2, 2, {2, 1}, 1},
      {3, 1, {3, 2, 1}, 2},  // 3 halves to 2: even, no step up
      {7, 1, {7, 4, 2, 1}, 3},
      {11, 1, {11, 6, 4, 2, 1}, 4},  // 11 halves to 6; 6 halves to 3, which becomes 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // The descriptor is allocated again on each pass with no disposal between, so the geometry of
    // the case before must be fully replaced.
    ASSERT_TRUE(TryToAllocatePyramid_new(&pyramid_, c.width, c.height, kPyrGray8bit, kPyrEdgeClamp));
    EXPECT_EQ(pyramid_.lastLevel, c.lastLevel);
    for (int32 level = 0; level <= pyramid_.lastLevel; ++level) {
      EXPECT_EQ(pyramid_.levelWidth[level], c.widths[size_t(level)]) << "level " << level;
      EXPECT_EQ(pyramid_.samplerWidth[level], pyramid_.levelWidth[level]);
      // The maxima are the last valid column and row, so a level one pixel wide has a levelMaxX of
      // 0.
      EXPECT_EQ(pyramid_.levelMaxX[level], pyramid_.levelWidth[level] - 1);
      EXPECT_EQ(pyramid_.levelMaxY[level], pyramid_.levelHeight[level] - 1);
    }
  }
}

TEST_F(PyramidAllocation, TilesCoverEachLevelRowByRow) {
  // One pixel more than the 512 tile side forces a second tile across. Level 1 is 257 stepped up
  // to 258, which fits one tile.
  ASSERT_TRUE(TryToAllocatePyramid_new(&pyramid_, 513, 512, kPyrColor32bit, kPyrEdgeClamp));
  EXPECT_EQ(pyramid_.tilesAcross[0], 2);
  EXPECT_EQ(pyramid_.firstTile[0], 0);
  EXPECT_EQ(pyramid_.lastTile[0], 1);
  EXPECT_EQ(pyramid_.firstTile[1], 2) << "level 1 (258 x 256) starts after level 0's two tiles";
  EXPECT_EQ(pyramid_.levelWidth[1], 258);
  // The second tile holds only the leftover column: 1 x 512, hence 512 pixels.
  const PyrTile& edge = pyramid_.tileTable[1];
  EXPECT_EQ(edge.left, 512);
  EXPECT_EQ(edge.width, 1);
  EXPECT_EQ(edge.height, 512);
  EXPECT_EQ(PixelsInTile(&pyramid_, 1), 512);
  // The index one past the last tile gives 0 pixels.
  EXPECT_EQ(PixelsInTile(&pyramid_, pyramid_.tileCount), 0);
  // Tile numbers run on from level to level without gaps, so the last tile of the last level
  // closes the table.
  EXPECT_EQ(pyramid_.tileCount, pyramid_.lastTile[pyramid_.lastLevel] + 1);
  EXPECT_EQ(suite_.liveBuffers(), size_t(pyramid_.tileCount) + 1) << "every tile and the table from the host";

  ASSERT_TRUE(TryToAllocatePyramid_new(&pyramid_, 1024, 1024, kPyrGray8bit, kPyrEdgeClamp));
  // Level 0 is a 2 x 2 grid here. Index 1 lies at left 512, top 0, and index 2 starts the second
  // row at left 0, top 512.
  for (int32 index = 0; index < 4; ++index) {
    const PyrTile& tile = pyramid_.tileTable[index];
    EXPECT_EQ(tile.width, 512);
    EXPECT_EQ(tile.height, 512);
    EXPECT_EQ(tile.left, 512 * (index % 2));
    EXPECT_EQ(tile.top, 512 * (index / 2));
  }
}

TEST_F(PyramidAllocation, KindsSetTheirTraits) {
  // In each row bytesPerPixel is channels times bytesPerChannel: 3 x 2 = 6 for the slopes. The
  // maximum does not follow from the depth, as two-byte channels go with 32768 in some kinds and 1
  // in others.
  struct Case {
    int32 kind, channels, bytesPerPixel, bytesPerChannel;
    float maxValue;
  } cases[] = {
      {kPyrGray8bit, 1, 1, 1, 255.0f},      {kPyrGray16bit, 1, 2, 2, 32768.0f}, {kPyrGray16bitUnit, 1, 2, 2, 1.0f},
      {kPyrColor32bit, 4, 4, 1, 255.0f},    {kPyrColor64bit, 4, 8, 2, 32768.0f}, {kPyrGray32bitFloat, 1, 4, 4, 1.0f},
      {kPyrSlopes48bit, 3, 6, 2, 1.0f},     {kPyrColor128bit, 4, 16, 4, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The other tests pass the clamp mode, so the wrap mode here shows that the argument itself is
    // stored.
    ASSERT_TRUE(TryToAllocatePyramid_new(&pyramid_, 5, 3, c.kind, kPyrEdgeWrapX));
    EXPECT_EQ(pyramid_.pyrkind, c.kind);
    EXPECT_EQ(pyramid_.channels, c.channels);
    EXPECT_EQ(pyramid_.bytesPerPixel, c.bytesPerPixel);
    EXPECT_EQ(pyramid_.bytesPerChannel, c.bytesPerChannel);
    EXPECT_EQ(pyramid_.maxValue, c.maxValue);
    EXPECT_EQ(pyramid_.unitScale, 1.0f / c.maxValue);
    EXPECT_EQ(pyramid_.edgeMode, kPyrEdgeWrapX);
  }
}

// Code 2 becomes the unit kind, whose maximum is 1, not the 16-bit kind that runs to 32768. Code 0
// gives the same kind as code 4. The pyramid and canvas calls must agree on this mapping.
TEST_F(PyramidAllocation, OldTypeCodesMapToKinds) {
  struct Case {
    int32 oldType, kind;
  } cases[] = {{1, kPyrGray8bit}, {2, kPyrGray16bitUnit}, {4, kPyrColor32bit}, {0, kPyrColor32bit}};
  for (const Case& c : cases) {
    ASSERT_TRUE(TryToAllocatePyramid_old(&pyramid_, 4, 4, c.oldType, kPyrEdgeClamp));
    EXPECT_EQ(pyramid_.pyrkind, c.kind);
    ASSERT_TRUE(TryToAllocateCanvas_old(&pyramid_, 4, 4, c.oldType, kPyrEdgeClamp));
    EXPECT_EQ(pyramid_.pyrkind, c.kind);
  }
}

// Sizes that a file or a download could carry must not reach the allocator,
// and must not cost the pyramid its present contents.
TEST_F(PyramidAllocation, SizesOutsideTheRangeAndUnknownKindsChangeNothing) {
  ASSERT_TRUE(TryToAllocatePyramid_new(&pyramid_, 7, 7, kPyrGray8bit, kPyrEdgeClamp));
  // The table pointer and the width of 7 are the evidence that a refused call left the old pyramid
  // in place.
  PyrTile* table = pyramid_.tileTable;
  // A side must lie in 1 to 32767, and 32768 is the first value refused above that. The last four
  // cases have valid sizes, so only their kind can cause the refusal.
  struct Case {
    int32 width, height, kind;
  } cases[] = {
      {0, 10, kPyrGray8bit},     {10, 0, kPyrGray8bit},     {32768, 10, kPyrGray8bit}, {10, 32768, kPyrGray8bit},
      {1 << 20, 1, kPyrGray8bit}, {-5, 10, kPyrGray8bit},    {10, 10, 6},               {10, 10, 8},
      {10, 10, 10},              {10, 10, -1},
  };
  // Arguments have to be checked before the old tiles are released, or a refused call would
  // already have lost them.
  for (const Case& c : cases) {
    EXPECT_FALSE(TryToAllocatePyramid_new(&pyramid_, c.width, c.height, c.kind, kPyrEdgeClamp))
        << c.width << " x " << c.height << " kind " << c.kind;
    EXPECT_EQ(pyramid_.tileTable, table);
    EXPECT_EQ(pyramid_.levelWidth[0], 7);
  }
  EXPECT_FALSE(TryToAllocatePyramid_new(nullptr, 4, 4, kPyrGray8bit, kPyrEdgeClamp));
  EXPECT_TRUE(TryToAllocatePyramid_new(&pyramid_, 32767, 1, kPyrGray8bit, kPyrEdgeClamp)) << "the largest side";
}

TEST_F(PyramidAllocation, FailureAtAnyBlockLeavesNothingHeld) {
  // Learn how many blocks a multi-level, multi-tile pyramid takes.
  ASSERT_TRUE(TryToAllocatePyramid_new(&pyramid_, 1100, 600, kPyrColor32bit, kPyrEdgeClamp));
  // Released first, so that the live counts in the loop start from zero.
  DisposePyramidData(&pyramid_);
  int blocks = suite_.allocationFailures().calls();
  // Level 0 takes 3 x 2 tiles, level 1 takes 2, and the ten smaller levels one each. With the
  // table that makes 19 blocks, so the loop covers failures early, midway and at the very end.
  ASSERT_GT(blocks, 10);
  // Platform blocks held before the loop are not the pyramid's, so the check is against this count
  // and not zero.
  size_t platformBlocks = MacMemoryLivePointers();
  for (int nth = 1; nth <= blocks; ++nth) {
    SCOPED_TRACE(nth);
    // The host refuses the nth block and the platform refuses the fallback.
    suite_.allocationFailures().failAt(nth);
    MacMemoryFailAllocation(1);
    EXPECT_FALSE(TryToAllocatePyramid_new(&pyramid_, 1100, 600, kPyrColor32bit, kPyrEdgeClamp));
    // By the nth refusal, n - 1 blocks have already been granted, and all of them must be given
    // back.
    EXPECT_EQ(pyramid_.tileTable, nullptr);
    EXPECT_EQ(pyramid_.tileCount, 0);
    EXPECT_EQ(pyramid_.tileTableBuffer, nullptr);
    EXPECT_EQ(suite_.liveBuffers(), 0u);
    EXPECT_EQ(MacMemoryLivePointers(), platformBlocks);
    MacMemoryFailAllocation(0);
  }
}

TEST_F(PyramidAllocation, WithoutAHostSuiteThePlatformServesAndFreesEverything) {
  PyramidDescriptor local{};
  // This Globals has no filter record, so the binding finds no host buffer suite.
  Globals bare{};
  InitPyramidProcs(&local, &bare);
  size_t before = MacMemoryLivePointers();
  ASSERT_TRUE(TryToAllocatePyramid_new(&local, 600, 30, kPyrColor64bit, kPyrEdgeClamp));
  // A null buffer beside a valid table marks a table that did not come from the host.
  EXPECT_EQ(local.tileTableBuffer, nullptr);
  EXPECT_EQ(MacMemoryLivePointers(), before + size_t(local.tileCount) + 1);
  // TearDown disposes only the fixture's pyramid, so this one has to be freed here.
  DisposePyramidData(&local);
  EXPECT_EQ(MacMemoryLivePointers(), before);
  EXPECT_EQ(local.tileTable, nullptr);
}

TEST_F(PyramidAllocation, ReallocationFreesTheOldTilesAndTakesFreshGeometry) {
  ASSERT_TRUE(TryToAllocatePyramid_new(&pyramid_, 700, 700, kPyrGray8bit, kPyrEdgeClamp));
  ASSERT_TRUE(TryToAllocatePyramid_new(&pyramid_, 20, 10, kPyrColor32bit, kPyrEdgeClamp));
  EXPECT_EQ(pyramid_.levelWidth[0], 20);
  EXPECT_EQ(suite_.liveBuffers(), size_t(pyramid_.tileCount) + 1) << "nothing of the first allocation is left";
  // Disposal clears the tiles but keeps binding and geometry. A caller must therefore look at
  // tileTable, not at levelWidth, to learn whether there are pixels.
  DisposePyramidData(&pyramid_);
  DisposePyramidData(&pyramid_);  // a second disposal does nothing
  DisposePyramidData(nullptr);
  EXPECT_EQ(pyramid_.bufferProcs, suite_.procs()) << "disposal keeps the binding";
  EXPECT_EQ(pyramid_.levelWidth[0], 20) << "geometry answers from the last allocation";
}

TEST_F(PyramidAllocation, BoundingRectsAndSimilarity) {
  ASSERT_TRUE(TryToAllocatePyramid_new(&pyramid_, 300, 40, kPyrGray8bit, kPyrEdgeClamp));
  Rect r{};
  // Two halvings take 300 to 150 to 76 and 40 to 20 to 10.
  GetBoundingRectOfPyrLevel(&pyramid_, 2, &r);
  EXPECT_EQ(r.bottom, 10);
  EXPECT_EQ(r.right, 76);
  // The rectangle still holds level 2's size, so the zeros show that a level out of range empties
  // it.
  GetBoundingRectOfPyrLevel(&pyramid_, pyramid_.lastLevel + 1, &r);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  GetBoundingRectOfPyrLevel(nullptr, 0, &r);
  EXPECT_EQ(r.right, 0);

  PyramidDescriptor other{};
  InitPyramidProcs_from_another_pyr(&other, &pyramid_);
  EXPECT_EQ(other.globals, &globals_);
  ASSERT_TRUE(TryToAllocatePyramid_new(&other, 300, 40, kPyrColor32bit, kPyrEdgeClamp));
  // Both are 300 x 40 at level 0, but one has 1 byte per pixel and the other 4; only the full
  // comparison looks at that.
  EXPECT_TRUE(PyramidsAreSimilarSizeAtLevel0(&pyramid_, &other));
  EXPECT_FALSE(PyramidsAreSimilar(&pyramid_, &other)) << "pixel sizes differ";
  DisposePyramidData(&other);
}

TEST_F(PyramidAllocation, ImageSlotsAllocateInOrderAndStopAtTheFirstFailure) {
  // The fixture binds only its own pyramid, so each slot needs a binding before it can allocate.
  for (PyramidDescriptor& slot : globals_.pyramidSlots) InitPyramidProcs(&slot, &globals_);
  ASSERT_TRUE(AllocateColorPyramids(64, 32, &globals_));
  for (PyramidDescriptor& slot : globals_.pyramidSlots) {
    EXPECT_EQ(slot.pyrkind, kPyrGray8bit);
    EXPECT_EQ(slot.levelWidth[0], 64);
    // Emptied here so that the failing call below starts from slots without tiles.
    DisposePyramidData(&slot);
  }
  suite_.allocationFailures().failAlways();
  // One platform refusal is enough: the first slot's first block falls back to the platform, is
  // refused, and the call gives up there.
  MacMemoryFailAllocation(1);
  EXPECT_FALSE(AllocateColorPyramids(64, 32, &globals_));
  EXPECT_EQ(globals_.pyramidSlots[0].tileTable, nullptr);
}

}  // namespace
