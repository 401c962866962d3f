/*
 * Steps one process-wide seed that stays between 1 and 2^31 - 2.
 */
#include "platform/quickdraw/QDRandom.h"

namespace {

constexpr uint64_t kModulus = 0x7FFFFFFF;  // 2^31 - 1
constexpr uint64_t kMultiplier = 16807;

uint32 randomSeed = 1;

uint32 normalisedSeed(int32 seed) {
  // The cast comes before the modulo, so a seed of -1 becomes 4294967295 and then 1.
  uint32 s = uint32(seed) % kModulus;
  return s == 0 ? 1 : s;
}

}  // namespace

void SetQDGlobalsRandomSeed(int32 seed) { randomSeed = normalisedSeed(seed); }

int32 GetQDGlobalsRandomSeed() { return int32(randomSeed); }

int16 Random() {
  randomSeed = uint32((uint64_t(randomSeed) * kMultiplier) % kModulus);
  int16 value = int16(uint16(randomSeed & 0xFFFF));
  return value == -32768 ? 0 : value;
}
