// The stamp images: loaded from the bundle's resources into the image slots,
// and the rule that a short or missing resource gives a defined image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/Globals.h"
#include "platform/memory/MacMemory.h"
#include "platform/resources/Resources.h"
#include "pyramids/Painting.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "pyramids/StampLoading.h"
#include "tests/support/BuiltBundle.h"

namespace fs = std::filesystem;

namespace {

// FNV-1a, 64 bits, over level 0 read row by row.
uint64_t levelZeroHash(const PyramidDescriptor* p) {
  // Start value and multiplier match Fnv1a64 in StampImagesTest.cpp, so a level 0 that holds a
  // stamp's bytes row by row gives the same hash as the generator's own vector.
  uint64_t hash = 0xCBF29CE484222325ull;
  for (int32 y = 0; y < p->levelHeight[0]; ++y)
    for (int32 x = 0; x < p->levelWidth[0]; ++x) {
      hash ^= uint64_t(get_pyramid_sample_point1(x, y, p, 0));
      hash *= 0x100000001B3ull;
    }
  return hash;
}

// Each test gets a new fixture, and with it its own Globals. SetUp readies every pyramid slot
// before a loader touches it, and TearDown disposes of them all, so tests leave their pyramids in
// the slots instead of freeing them.
class StampLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    for (PyramidDescriptor& slot : globals_.pyramidSlots) InitPyramidProcs(&slot, &globals_);
  }
  void TearDown() override {
    for (PyramidDescriptor& slot : globals_.pyramidSlots) DisposePyramidData(&slot);
  }
  Globals globals_{};
};

// The images were looked at when the generator was written; these are the
// generator's own pinned hashes, so level 0 must hold its bytes unchanged.
TEST_F(StampLoading, BundleStampsLoadIntoTheirSlots) {
  setenv("KESMARA_BUNDLE_DIR", BuiltBundleFolder().c_str(), 1);
  ASSERT_TRUE(FillKesmaCraters(&globals_));
  EXPECT_EQ(globals_.terrainImageSize, 512);
  // In slot order from kTerrainPyramidSlot: the terrain (side 512) first, then the four craters
  // (side 384), which is why i == 0 is singled out below.
  const uint64_t expected[] = {0x826D0C898F34C103ull, 0x733CCCEF1FE57DD7ull, 0xBC424416BF88EF56ull,
                               0x3A0B888267B26AEAull, 0x9B667EF339DA8024ull};
  for (int i = 0; i < 5; ++i) {
    const PyramidDescriptor& slot = globals_.pyramidSlots[kTerrainPyramidSlot + i];
    EXPECT_EQ(slot.pyrkind, kPyrGray8bit);
    EXPECT_EQ(slot.levelWidth[0], i == 0 ? 512 : 384);
    EXPECT_EQ(levelZeroHash(&slot), expected[i]) << "stamp " << i;
    // The hash covers level 0 only. Sampling the last level as well catches a load that filled the
    // full-size image but left the reduced ones at zero.
    EXPECT_NE(get_pyramid_sample_point1(0, 0, &slot, slot.lastLevel), 0) << "smaller levels are built";
  }
  EXPECT_EQ(globals_.pyramidSlots[kCloudPyramidSlot].tileTable, nullptr) << "other slots untouched";
}

// A missing stamp is not an error: the fill still answers true, and its slots must hold allocated
// levels of zeros, not stale or undefined bytes.
TEST_F(StampLoading, WithoutABundleTheStampsAreBlack) {
  ASSERT_TRUE(FillKesmaCraters(&globals_));
  for (int i = 0; i < 5; ++i) {
    // Steps of 37 and 29 keep the probe cheap. On a level of 512 by 512 they visit 14 rows (0 to
    // 481) and 18 columns (0 to 493), and even a tiny last level is probed at (0, 0).
    const PyramidDescriptor& slot = globals_.pyramidSlots[kTerrainPyramidSlot + i];
    for (int32 level : {0, 2, slot.lastLevel})
      for (int32 y = 0; y < slot.levelHeight[level]; y += 37)
        for (int32 x = 0; x < slot.levelWidth[level]; x += 29)
          ASSERT_EQ(get_pyramid_sample_point1(x, y, &slot, level), 0) << i << " level " << level;
  }
}

// Three ids are asked for as 4 by 4 images of 16 bytes: 2001 has ten bytes, 2002 is never added,
// and 2003 has twenty.
TEST_F(StampLoading, ResourcesOfAnyLengthFillTheImage) {
  std::string path = (fs::temp_directory_path() / ("stamps-" + std::to_string(getpid()) + ".rsrc")).string();
  ASSERT_EQ(CreateResourceFile(path.c_str()), noErr);
  ResFileRefNum file = OpenResourceFile(path.c_str(), fsRdWrPerm);
  ASSERT_NE(file, -1);
  Handle shortStamp = NewHandle(10);
  for (int i = 0; i < 10; ++i) (*shortStamp)[i] = char(100 + i);
  // A Pascal string: the first byte is the length. The hex escape ends by itself because the
  // letter after it is not a hex digit.
  const unsigned char name[] = "\x05short";
  // From here the handle belongs to the open resource file, so the test never disposes of it;
  // closing the file does.
  AddResource(shortStamp, kStampResourceType, 2001, name);
  Handle longStamp = NewHandle(20);
  for (int i = 0; i < 20; ++i) (*longStamp)[i] = char(200 + i);
  const unsigned char longName[] = "\x04long";
  AddResource(longStamp, kStampResourceType, 2003, longName);
  UpdateResFile(file);
  ASSERT_EQ(ResError(), noErr);

  PyramidDescriptor& pyramid = globals_.pyramidSlots[6];
  ASSERT_TRUE(MakePyramidCopyRaw_old(&pyramid, 2001, 4, 4, 1));
  // Pixel (x, y) is resource byte y * 4 + x: (1, 0) is byte 1, value 101, and (1, 2) is byte 9,
  // value 109, the last one present. (2, 2) would be byte 10, so it must read 0.
  EXPECT_EQ(get_pyramid_sample_point1(1, 0, &pyramid, 0), 101);
  EXPECT_EQ(get_pyramid_sample_point1(1, 2, &pyramid, 0), 109);
  EXPECT_EQ(get_pyramid_sample_point1(2, 2, &pyramid, 0), 0) << "past the resource's ten bytes";
  EXPECT_EQ(get_pyramid_sample_point1(3, 3, &pyramid, 0), 0);
  ASSERT_TRUE(MakePyramidCopyRaw_old(&pyramid, 2002, 4, 4, 1)) << "a missing resource still allocates";
  // This slot held 100 here from the load before, so a 0 shows that the old pixels are gone.
  EXPECT_EQ(get_pyramid_sample_point1(0, 0, &pyramid, 0), 0);
  ASSERT_TRUE(MakePyramidCopyRaw_old(&pyramid, 2003, 4, 4, 1));
  EXPECT_EQ(get_pyramid_sample_point1(0, 0, &pyramid, 0), 200);
  // Byte 3 * 4 + 3 = 15 has the value 215; bytes 16 to 19 have no pixel to go to.
  EXPECT_EQ(get_pyramid_sample_point1(3, 3, &pyramid, 0), 215) << "the resource's first sixteen bytes";
  CloseResFile(file);
  fs::remove(path);
}

// Every byte of every tile, in tile order.
std::vector<uint8> allTiles(const PyramidDescriptor& p) {
  std::vector<uint8> bytes;
  for (int32 i = 0; i < p.tileCount; ++i) {
    const auto* data = static_cast<const uint8*>(p.tileTable[i].data);
    bytes.insert(bytes.end(), data, data + size_t(PixelsInTile(&p, i)) * size_t(p.bytesPerPixel));
  }
  return bytes;
}

// A stamp loaded again (copied from the kept pyramid of the first load)
// holds exactly what building it from its bytes gives, on every level; a
// stamp of the same shape from other bytes is built from its own.
TEST_F(StampLoading, AStampLoadedAgainEqualsOneBuiltFromItsBytes) {
  std::string path = (fs::temp_directory_path() / ("kept-" + std::to_string(getpid()) + ".rsrc")).string();
  ASSERT_EQ(CreateResourceFile(path.c_str()), noErr);
  ResFileRefNum file = OpenResourceFile(path.c_str(), fsRdWrPerm);
  ASSERT_NE(file, -1);
  constexpr int32 kSide = 40;
  std::vector<std::vector<uint8>> patterns(2, std::vector<uint8>(kSide * kSide));
  for (size_t k = 0; k < patterns[0].size(); ++k) {
    // The two patterns differ only at k = 555, row 13, column 35: 555 * 7 + 42 = 3927, which is 87
    // as a byte, against 88 in the second. A kept pyramid chosen by size alone would give the
    // wrong stamp.
    patterns[0][k] = uint8(k * 7 + k / 13);
    patterns[1][k] = uint8(k * 7 + k / 13 + (k == 555 ? 1 : 0));  // one pixel differs
  }
  const unsigned char name[] = "\x04kept";
  for (int16 id : {3001, 3002}) {
    Handle stamp = NewHandle(kSide * kSide);
    std::memcpy(*stamp, patterns[size_t(id - 3001)].data(), kSide * kSide);
    AddResource(stamp, kStampResourceType, id, name);
  }
  UpdateResFile(file);
  ASSERT_EQ(ResError(), noErr);

  std::vector<uint8> firstStamp;
  for (int16 id : {3001, 3002}) {
    PyramidDescriptor& built = globals_.pyramidSlots[5];
    ASSERT_TRUE(TryToAllocatePyramid_old(&built, kSide, kSide, 1, kPyrEdgeClamp));
    CopyRawToPyramid(patterns[size_t(id - 3001)].data(), &built, kSide, kSide);
    for (int load = 0; load < 3; ++load) {
      // Loads 0, 1 and 2 go to slots 6, 7 and 6, so the third load fills a slot that already holds
      // a pyramid, and under the second id every load does.
      PyramidDescriptor& loaded = globals_.pyramidSlots[6 + load % 2];
      ASSERT_TRUE(MakePyramidCopyRaw_old(&loaded, id, kSide, kSide, 1));
      ASSERT_EQ(allTiles(loaded), allTiles(built)) << "stamp " << id << ", load " << load;
    }
    if (firstStamp.empty()) firstStamp = allTiles(built);
  }
  // Slot 6 was last filled by the third load of 3002, while firstStamp was taken from 3001.
  EXPECT_NE(firstStamp, allTiles(globals_.pyramidSlots[6])) << "the later stamp has its own pixels";
  CloseResFile(file);
  fs::remove(path);
}

}  // namespace
