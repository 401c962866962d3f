/*
 * Reads the system clock and shifts it to the 2001 epoch, unless a fixed time is set.
 */
#include "platform/cf/CFAbsoluteTime.h"

#include <chrono>

namespace {
std::optional<CFAbsoluteTime> fixedNow;
}

CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
  if (fixedNow) return *fixedNow;
  using namespace std::chrono;
  double unixSeconds = duration<double>(system_clock::now().time_since_epoch()).count();
  // Unix time 978307201.5 becomes 1.5.
  return unixSeconds - kCFAbsoluteTimeIntervalSince1970;
}

void CFAbsoluteTimeFixForTesting(std::optional<CFAbsoluteTime> now) { fixedNow = now; }
