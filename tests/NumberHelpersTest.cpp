// The platform random generator and the NaN test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/NumberHelpers.h"
#include "platform/quickdraw/QDRandom.h"

namespace {

// Reseeds the generator's shared state on each call, so a sequence depends on its seed alone and
// not on what earlier tests drew.
std::vector<int16> draw(int32 seed, int count) {
  SetQDGlobalsRandomSeed(seed);
  std::vector<int16> values;
  for (int i = 0; i < count; ++i) values.push_back(QDRandom());
  return values;
}

// Expected sequences computed separately (Python, seed' = seed * 16807 mod
// 2^31 - 1, low 16 bits as a signed value, -32768 folded to 0).
TEST(RandomGenerator, FollowsTheMultiplicativeSequence) {
  // From seed 1 the state goes 16807, 282475249, 1622650073. The low 16 bits of the last are
  // 44249, which as a signed value is -21287, the third entry.
  EXPECT_EQ(draw(1, 10),
            (std::vector<int16>{16807, 15089, -21287, 3114, -18558, -9528, -28968, 2558, 12099, 1101}));
  EXPECT_EQ(draw(123456789, 10),
            (std::vector<int16>{8569, -25275, 23499, -23838, -14258, -27610, 20257, 4208, 12360, -13864}));
}

TEST(RandomGenerator, ZeroSeedIsTakenAsOne) {
  EXPECT_EQ(draw(0, 3), draw(1, 3));
  // Nothing is drawn before the state is read back, so the setter itself must replace 0. Under
  // multiplication a state of 0 would stay 0.
  SetQDGlobalsRandomSeed(0);
  EXPECT_EQ(GetQDGlobalsRandomSeed(), 1);
}

TEST(RandomGenerator, SameSeedSameSequence) { EXPECT_EQ(draw(987654, 50), draw(987654, 50)); }

TEST(QemIsNan, TrueForEveryValueWithAllExponentBitsSet) {
  // Both infinities are expected to give true, unlike std::isnan, because they share the all-ones
  // exponent.
  struct Case {
    float value;
    bool expected;
  } cases[] = {
      {0.0f, false},
      {-1.5f, false},
      {std::numeric_limits<float>::max(), false},     // largest finite
      {std::numeric_limits<float>::denorm_min(), false},
      {std::numeric_limits<float>::infinity(), true},
      {-std::numeric_limits<float>::infinity(), true},
      {std::numeric_limits<float>::quiet_NaN(), true},
      {-std::nanf(""), true},
  };
  for (const Case& c : cases) EXPECT_EQ(qem_isnan(c.value), c.expected) << c.value;
}

}  // namespace
