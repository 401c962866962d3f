// The stamp images: sizes, determinism, the terrain's full range, the
// craters' plain border, bowl and rim, and the pinned pictures themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tools/StampImages.h"

namespace {

uint64_t Fnv1a64(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001B3ull;
  return hash;
}

// Made once: the generators take a while.
const std::vector<uint8_t>& Terrain() {
  static const std::vector<uint8_t> terrain = MakeTerrainStamp();
  return terrain;
}

const std::vector<uint8_t>& Crater(int index) {
  static const std::vector<std::vector<uint8_t>> craters = [] {
    std::vector<std::vector<uint8_t>> made;
    for (int i = 0; i < kCraterStampCount; ++i) made.push_back(MakeCraterStamp(i));
    return made;
  }();
  return craters[index];
}

uint8_t CraterPixel(const std::vector<uint8_t>& image, int column, int row) {
  return image[static_cast<size_t>(row) * kCraterStampSide + column];
}

TEST(StampImages, HaveTheirSizes) {
  EXPECT_EQ(Terrain().size(), static_cast<size_t>(kTerrainStampSide) * kTerrainStampSide);
  for (int index = 0; index < kCraterStampCount; ++index)
    EXPECT_EQ(Crater(index).size(), static_cast<size_t>(kCraterStampSide) * kCraterStampSide);
}

TEST(StampImages, AreTheSameEveryTime) {
  EXPECT_EQ(MakeTerrainStamp(), Terrain());
  for (int index = 0; index < kCraterStampCount; ++index) EXPECT_EQ(MakeCraterStamp(index), Crater(index));
}

TEST(StampImages, TerrainSpansTheFullRange) {
  const std::vector<uint8_t>& terrain = Terrain();
  const auto [lowest, highest] = std::minmax_element(terrain.begin(), terrain.end());
  EXPECT_EQ(*lowest, 0);
  EXPECT_EQ(*highest, 255);
}

TEST(StampImages, CraterBorderIsExactlyThePlain) {
  const int last = kCraterStampSide - 1;
  for (int index = 0; index < kCraterStampCount; ++index) {
    const std::vector<uint8_t>& crater = Crater(index);
    for (int i = 0; i < kCraterStampSide; ++i) {
      ASSERT_EQ(CraterPixel(crater, i, 0), kCraterPlainLevel) << "crater " << index << " top " << i;
      ASSERT_EQ(CraterPixel(crater, i, last), kCraterPlainLevel) << "crater " << index << " bottom " << i;
      ASSERT_EQ(CraterPixel(crater, 0, i), kCraterPlainLevel) << "crater " << index << " left " << i;
      ASSERT_EQ(CraterPixel(crater, last, i), kCraterPlainLevel) << "crater " << index << " right " << i;
    }
  }
}

// Walking out from the centre in each of four directions: the centre lies
// below the plain and the highest point on the way, the rim, above it.
TEST(StampImages, CratersHaveABowlAndARaisedRim) {
  const int centre = kCraterStampSide / 2;
  const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (int index = 0; index < kCraterStampCount; ++index) {
    const std::vector<uint8_t>& crater = Crater(index);
    EXPECT_LT(CraterPixel(crater, centre, centre), kCraterPlainLevel) << "crater " << index;
    for (const auto& step : steps) {
      uint8_t rim = 0;
      for (int distance = 0; distance < centre; ++distance)
        rim = std::max(rim, CraterPixel(crater, centre + step[0] * distance, centre + step[1] * distance));
      EXPECT_GT(rim, kCraterPlainLevel) << "crater " << index;
    }
  }
}

// The pinned pictures were looked at, as grey images and as shaded relief,
// before their hashes went in here. A change of hash means a change of
// picture: look at the new ones (tools/view_stamps writes them) before
// pinning again.
TEST(StampImages, PicturesArePinned) {
  EXPECT_EQ(Fnv1a64(Terrain()), 0x826D0C898F34C103ull);
  const uint64_t craters[kCraterStampCount] = {0x733CCCEF1FE57DD7ull, 0xBC424416BF88EF56ull,
                                               0x3A0B888267B26AEAull, 0x9B667EF339DA8024ull};
  for (int index = 0; index < kCraterStampCount; ++index)
    EXPECT_EQ(Fnv1a64(Crater(index)), craters[index]) << "crater " << index;
}

}  // namespace
