// The four-lane noise, the chunked octave sum and the four-crater search
// give exactly the values of the plain one-at-a-time loops they replace,
// bit for bit, on ordinary and on hostile points.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "render/CraterSearch.h"
#include "render/NoiseBatch.h"
#include "render/SeededNoise.h"
#include "render/Terrain.h"
#include "render/VectorMath.h"
#include "tests/support/RenderInstance.h"

namespace {

uint32 bitsOf(float value) { return std::bit_cast<uint32>(value); }

// A fixed pseudo-random float in [low, high).
struct Draw {
  uint32 state = 2024u;
  float operator()(float low, float high) {
    state = state * 1664525u + 1013904223u;
    return low + (high - low) * float(state >> 8) / 16777216.0f;
  }
};

// Points that reach every branch of the lattice step: cells below -4096 and
// beyond the int range, exact lattice points, values just under an integer,
// infinities, NaN and subnormals, besides ordinary ones.
std::vector<std::array<float, 3>> hostilePoints() {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.99999994f, -0.99999994f, 255.5f, 256.0f, -4096.0f,
                               -4096.5f, -9000.25f, 2.1e9f, -2.1e9f, 3e9f, -3e9f, 1e30f, -1e30f, inf, -inf, nan, tiny};
  std::vector<std::array<float, 3>> points;
  Draw draw;
  for (float v : values)
    for (int axis = 0; axis < 3; ++axis) {
      std::array<float, 3> p = {draw(-50.0f, 50.0f), draw(-50.0f, 50.0f), draw(-50.0f, 50.0f)};
      p[axis] = v;
      points.push_back(p);
    }
  for (int i = 0; i < 400; ++i) points.push_back({draw(-3000.0f, 3000.0f), draw(-2.0f, 2.0f), draw(-9e3f, 9e3f)});
  return points;
}

class BatchedNoise : public testing::TestWithParam<int32> {
 protected:
  void SetUp() override {
    init_hash(&r.globals, GetParam());
    init_perlin(&r.globals);
  }
  RenderInstance r;
};

TEST_P(BatchedNoise, FourLanesGiveNoise3sBits) {
  std::vector<std::array<float, 3>> points = hostilePoints();
  for (size_t i = 0; i + 4 <= points.size(); ++i) {  // every point in every lane
    float batch[4][3], values[4];
    for (int k = 0; k < 4; ++k)
      for (int axis = 0; axis < 3; ++axis) batch[k][axis] = points[i + k][axis];
    noise3x4(r.storage.get(), batch, values);
    for (int k = 0; k < 4; ++k)
      ASSERT_EQ(bitsOf(values[k]), bitsOf(noise3(r.storage.get(), batch[k])))
          << "lane " << k << " at (" << batch[k][0] << ", " << batch[k][1] << ", " << batch[k][2] << ")";
  }
}

TEST_P(BatchedNoise, AnyCountGivesNoise3sBits) {
  std::vector<std::array<float, 3>> points = hostilePoints();
  float batch[9][3], values[9];
  for (int32 count = 0; count <= 9; ++count) {  // whole fours, a single point and two or three left over
    for (int32 k = 0; k < count; ++k)
      for (int axis = 0; axis < 3; ++axis) batch[k][axis] = points[size_t(7 * k + count)][axis];
    noise3Many(r.storage.get(), batch, count, values);
    for (int32 k = 0; k < count; ++k)
      ASSERT_EQ(bitsOf(values[k]), bitsOf(noise3(r.storage.get(), batch[k]))) << count << " points, point " << k;
  }
}

// The octave sum as one loop, one noise3 per octave, kept as the reference.
float plainTerrain(const Storage* s, float point[3], float lacunarity, float octaves, float gain, float* first,
                   float* alternatingSum) {
  float result = noise3(s, point);
  *first = result;
  float alternating = 0.0f, amplitude = 1.0f, sign = -1.0f;
  auto scale = [&] {
    for (int axis = 0; axis < 3; ++axis) point[axis] *= lacunarity;
  };
  scale();
  for (int32 i = 1; float(i) < octaves; ++i) {
    float f = noise3(s, point);
    result += f * amplitude;
    alternating += f * amplitude * sign;
    sign = -sign;
    scale();
    amplitude *= gain;
  }
  float fraction = octaves - std::trunc(octaves);
  if (fraction != 0.0f) {
    float f = noise3(s, point);
    result += fraction * f * amplitude;
    alternating += f * amplitude * sign * fraction;
  }
  *alternatingSum = alternating;
  return result;
}

TEST_P(BatchedNoise, TerrainSumKeepsTheOctaveOrder) {
  Draw draw;
  // Octave counts around the chunk and lane sizes, fractional and whole, up
  // to the most a render asks for; gains below and above 1.
  for (float octaves : {0.5f, 1.0f, 1.25f, 2.0f, 3.5f, 4.0f, 5.0f, 9.5f, 15.75f, 16.0f, 17.0f, 33.3f, 40.0f})
    for (float gain : {0.5f, 0.93f, 1.7f})
      for (int i = 0; i < 20; ++i) {
        float start[3] = {draw(-2.0f, 2.0f), draw(-2.0f, 2.0f), draw(-2.0f, 2.0f)};
        float a[3] = {start[0], start[1], start[2]}, b[3] = {start[0], start[1], start[2]};
        float firstA, firstB, altA, altB;
        float got = DullTerrain(a, 1.584786f, octaves, gain, &firstA, &altA, &r.globals);
        float want = plainTerrain(r.storage.get(), b, 1.584786f, octaves, gain, &firstB, &altB);
        ASSERT_EQ(bitsOf(got), bitsOf(want)) << octaves << " octaves, gain " << gain;
        ASSERT_EQ(bitsOf(firstA), bitsOf(firstB));
        ASSERT_EQ(bitsOf(altA), bitsOf(altB));
        for (int axis = 0; axis < 3; ++axis) ASSERT_EQ(bitsOf(a[axis]), bitsOf(b[axis])) << "point left scaled";
      }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BatchedNoise, testing::Values(21, 0, 1777),
                         [](const testing::TestParamInfo<int32>& info) { return "Seed" + std::to_string(info.param); });

// Craters with random axes and radii, some of them touching the test points.
TEST(CraterSearch, FindsTheCratersOfThePlainLoopInOrder) {
  Storage storage{};
  Draw draw;
  for (CraterRecord& c : storage.craters) {
    for (int axis = 0; axis < 3; ++axis) {
      c.axisU[axis] = draw(-1.0f, 1.0f);
      c.axisV[axis] = draw(-1.0f, 1.0f);
    }
    c.radius = draw(0.0f, 0.6f);
  }
  storage.craters[5].radius = std::numeric_limits<float>::quiet_NaN();  // touches nothing
  FillCraterLanes(&storage, kMaxCraters);
  for (int32 count : {0, 1, 3, 4, 5, 8, 37, 99, 100})
    for (int i = 0; i < 200; ++i) {
      float p[3] = {draw(-1.0f, 1.0f), draw(-1.0f, 1.0f), draw(-1.0f, 1.0f)};
      std::vector<std::array<uint32, 3>> want, got;
      for (int32 k = 0; k < count; ++k) {
        const CraterRecord& c = storage.craters[k];
        float a = Dot3(p, c.axisU), b = Dot3(p, c.axisV);
        if (a > -c.radius && a < c.radius && b > -c.radius && b < c.radius) want.push_back({uint32(k), bitsOf(a), bitsOf(b)});
      }
      ForEachTouchingCrater(storage.craterLanes, count, p,
                            [&](int32 k, float a, float b) { got.push_back({uint32(k), bitsOf(a), bitsOf(b)}); });
      ASSERT_EQ(got, want) << count << " craters";
    }
}

}  // namespace
