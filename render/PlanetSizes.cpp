#include "render/PlanetSizes.h"

#include <algorithm>
#include <limits>

int32 KesmaAdjustedSunRadius(int32 size, int32 width, int32 height) {
  // In 64 bits and clamped: sizes from files or scripts can be any value.
  int64_t q = (int64_t(size) * int64_t(size)) / 10;
  double r = double(q) * double(std::min(width, height)) * 0.001;
  if (!(r >= 1.0)) return 1;
  return int32(std::min(r, double(std::numeric_limits<int32>::max())));
}

float AdjustedHurricaneRad(const Globals* globals) { return float(ParametersOf(globals)->hurricaneRadius) * 0.006f; }

float AdjustedCraterRad(const Globals* globals) { return float(ParametersOf(globals)->craterRadius) * 0.0012f; }
