/*
 * Picks a thread count from the environment or the number of cores.
 */
#include "platform/services/ThreadLimit.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

int ThreadLimit(int most) {
  most = std::max(most, 1);
  if (const char* text = std::getenv("KESMARA_THREADS")) {
    char* end = nullptr;
    long asked = std::strtol(text, &end, 10);
    // A value such as 8x, 0 or one above most is ignored, not clamped.
    if (end != text && *end == '\0' && asked >= 1 && asked <= most) return int(asked);
  }
  // May be 0 when unknown, which the clamp makes 1.
  unsigned cores = std::thread::hardware_concurrency();
  return int(std::clamp<unsigned>(cores, 1, unsigned(most)));
}
