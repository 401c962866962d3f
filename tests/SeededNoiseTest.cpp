// The seeded byte table, the noise tables and noise3, against an
// independent Python transcription (tests/tools/noise_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "render/HashSourceTable.h"
#include "render/SeededNoise.h"
#include "render/VectorMath.h"
#include "tests/support/Oracle.h"
#include "tests/support/RenderInstance.h"

namespace {

using nlohmann::json;

// The script gets the program's own table as input, so a difference in the answers comes from the
// steps computed from the table and not from a second copy of it.
json sourceTable() {
  json table = json::array();
  for (int16 value : HashSourceTable) table.push_back(value);
  return table;
}

// The order matters: init_perlin takes no seed, so the seed can reach the noise tables only
// through what init_hash has left in the globals.
void seed(RenderInstance& r, int32 value) {
  init_hash(&r.globals, value);
  init_perlin(&r.globals);
}

}  // namespace

// The table is program data: every planet follows from it, so it is pinned.
TEST(SeededNoise, SourceTableIsFrozen) {
  uint64_t hash = 0xCBF29CE484222325ull;
  std::set<int16> distinct;
  for (int16 value : HashSourceTable) {
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 2047);
    distinct.insert(value);
    // Each value goes in as two bytes, low byte first, with the xor before the multiplication as
    // in FNV-1a. The result therefore depends on the order of the entries as well as on their
    // values.
    for (int shift = 0; shift < 16; shift += 8) hash = (hash ^ uint8_t(value >> shift)) * 0x100000001B3ull;
  }
  EXPECT_EQ(hash, 0x094B1469DAB9EB3Aull) << std::hex << hash;
  EXPECT_GT(distinct.size(), 1000u);
  // The range check above allows 2048 different values, so fewer means that at least one number of
  // 0..2047 is missing from the table.
  EXPECT_LT(distinct.size(), 2048u) << "not a permutation";
}

TEST(SeededNoise, TablesAndNoiseAgreeWithTheReference) {
  RenderInstance r;
  for (int32 seedValue : {21, 0, 1777}) {
    seed(r, seedValue);
    json points = json::array();
    uint32 state = 12345u + uint32(seedValue);
    auto next = [&] {
      // Unsigned arithmetic wraps without undefined behaviour, so a seed gives the same points on
      // each run. The shift leaves 24 bits, which stay non-negative as int32. The remainder
      // 0..199999 becomes -100 to 99.999; 150000, for example, gives 50.
      state = state * 1664525u + 1013904223u;
      return float(int32(state >> 8) % 200000) / 1000.0f - 100.0f;
    };
    // A braced list is evaluated from left to right, so the three draws land in x, y, z order. The
    // third is scaled to about -5 to 5.
    for (int i = 0; i < 1000; ++i) points.push_back({next(), next(), next() * 0.05f});
    std::string why;
    std::optional<json> answer =
        AskOracle("noise_reference.py", {{"table", sourceTable()}, {"seed", seedValue}, {"points", points}}, "numpy", &why);
    if (!answer) GTEST_SKIP() << why;
    const Storage& s = *r.storage;
    for (int i = 0; i < kHashTableSize; ++i) ASSERT_EQ(s.hashTable[i], (*answer)["hash"][i]) << "seed " << seedValue;
    for (int i = 0; i < kPerlinTableSize; ++i) {
      ASSERT_EQ(s.perlinPermutation[i], (*answer)["perm"][i]);
      for (int axis = 0; axis < 3; ++axis)
        ASSERT_NEAR(s.perlinGradients3[i][axis], double((*answer)["grad"][i][axis]), 1e-6);
    }
    for (size_t i = 0; i < points.size(); ++i) {
      float p[3] = {points[i][0], points[i][1], points[i][2]};
      EXPECT_NEAR(noise3(&r.globals, p), double((*answer)["noise"][i]), 1e-6) << points[i].dump();
    }
    // The index carries over from one call to the next, so a call that uses up too many or too few
    // table entries also shifts the points after it.
    int32 index = 380;
    for (const json& expected : (*answer)["sphere_points"]) {
      float x, y, z;
      RandomPointOnUnitSphere(&x, &y, &z, &index, &r.globals);
      EXPECT_NEAR(x, double(expected[0]), 1e-6);
      EXPECT_NEAR(y, double(expected[1]), 1e-6);
      EXPECT_NEAR(z, double(expected[2]), 1e-6);
      EXPECT_EQ(index, int32(expected[3]));
    }
  }
}

TEST(SeededNoise, SeedsApartBy2048GiveTheSameTables) {
  RenderInstance r;
  auto tables = [&](int32 value) {
    seed(r, value);
    const Storage& s = *r.storage;
    std::vector<float> all(std::begin(s.hashTable), std::end(s.hashTable));
    for (const auto& g : s.perlinGradients3) all.insert(all.end(), std::begin(g), std::end(g));
    all.insert(all.end(), std::begin(s.perlinPermutation), std::end(s.perlinPermutation));
    return all;
  };
  EXPECT_EQ(tables(300), tables(300 + 2048));
  // Without this line the equalities would also pass if the seed were ignored.
  EXPECT_NE(tables(300), tables(301));
  // Seeds near the ends of the int range are taken modulo 2048 without overflow.
  EXPECT_EQ(tables(2147483647), tables(2147483647 % 2048));
  // -2043 has to give the tables of 5, while C++'s % alone would leave -2043.
  EXPECT_EQ(tables(-2048 + 5), tables(5));
}

TEST(SeededNoise, GradientsAreUnitWithoutZeroComponents) {
  RenderInstance r;
  seed(r, 21);
  for (const auto& g : r.storage->perlinGradients3) {
    EXPECT_NEAR(Dot3(g, g), 1.0f, 1e-5f);
    for (float component : g) EXPECT_NE(component, 0.0f);
  }
}

TEST(SeededNoise, ZeroAtLatticePointsAndContinuousAcrossCells) {
  RenderInstance r;
  seed(r, 21);
  for (float p : {0.0f, 1.0f, -3.0f, 17.0f, -5000.0f}) {
    // The three coordinates are whole numbers that a float holds exactly, such as (-5000, 2,
    // 5003), so the comparison with zero can be exact.
    float point[3] = {p, 2.0f, 3.0f - p};
    EXPECT_EQ(noise3(&r.globals, point), 0.0f) << p;
  }
  for (float border : {1.0f, -2.0f, 40.0f}) {
    float below[3] = {border - 1e-4f, 0.37f, 0.61f}, above[3] = {border + 1e-4f, 0.37f, 0.61f};
    EXPECT_NEAR(noise3(&r.globals, below), noise3(&r.globals, above), 1e-3f);
  }
  // Far below -4096 the cell still comes from floor: values stay smooth and bounded.
  float deep[3] = {-9000.25f, 0.5f, 0.5f}, deeper[3] = {-9000.2501f, 0.5f, 0.5f};
  EXPECT_NEAR(noise3(&r.globals, deep), noise3(&r.globals, deeper), 1e-3f);
  // No particular value is expected here, just a finite one.
  float broken[3] = {NAN, 1e30f, -INFINITY};
  EXPECT_TRUE(std::isfinite(noise3(&r.globals, broken)));
}

TEST(SeededNoise, RandomPointOnUnitSphere) {
  RenderInstance r;
  seed(r, 21);
  float a[3], b[3];
  int32 first = 380, second = 380;
  RandomPointOnUnitSphere(&a[0], &a[1], &a[2], &first, &r.globals);
  RandomPointOnUnitSphere(&b[0], &b[1], &b[2], &second, &r.globals);
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  EXPECT_NEAR(Dot3(a, a), 1.0f, 1e-5f);

  // With equal entries each draw is the same, yet the call must still end: it moves the index by
  // 48, from 7 to 55, and answers (0, 0, 1).
  for (int32& entry : r.storage->hashTable) entry = 255;
  int32 index = 7;
  RandomPointOnUnitSphere(&a[0], &a[1], &a[2], &index, &r.globals);
  EXPECT_EQ(index, 7 + 48);
  EXPECT_EQ(a[0], 0.0f);
  EXPECT_EQ(a[1], 0.0f);
  EXPECT_EQ(a[2], 1.0f);
}
