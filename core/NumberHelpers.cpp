/*
 * Number tests and conversions that stay defined for unusual input.
 */
#include "core/NumberHelpers.h"

#include <bit>
#include <cmath>
#include <limits>

#include "platform/quickdraw/QDRandom.h"

int16 QDRandom() { return Random(); }

// With the sign masked off, 0x7F7FFFFF is the largest finite float.
bool qem_isnan(float value) { return (std::bit_cast<uint32>(value) & 0x7FFFFFFF) > 0x7F7FFFFF; }

int32 SaturatingTruncate(double value) {
  // NaN fails both comparisons below and would reach the undefined conversion.
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0) return std::numeric_limits<int32>::min();
  if (value >= 2147483647.0) return std::numeric_limits<int32>::max();
  return int32(value);
}
