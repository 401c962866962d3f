// Which craters touch a point: the square test of the crater loop, four
// craters at a time.
//
// A crater touches point p when both a = p . axisU and b = p . axisV lie
// strictly inside (-radius, radius). ForEachTouchingCrater tests craters
// 0 .. count - 1 in SSE2 lanes (each lane does the scalar dot product's
// operations in its order, so a and b are the scalar values) and calls
// use(i, a, b) for the touching ones in increasing i; without SSE2 it tests
// one at a time. FillCraterLanes copies Storage.craters into
// Storage.craterLanes; the search reads only the lanes.
#pragma once

#include "core/Storage.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// Copies craters 0 .. count - 1 into the lanes; the rest are cleared.
void FillCraterLanes(Storage* storage, int32 count);

namespace crater_detail {

inline float laneDot(const float axis[3][kMaxCraters], int32 i, const float p[3]) {
  return p[0] * axis[0][i] + p[1] * axis[1][i] + p[2] * axis[2][i];
}

inline bool inside(float a, float radius) { return a > -radius && a < radius; }

#if defined(__SSE2__)
inline __m128 laneDots(const float axis[3][kMaxCraters], int32 i, const float p[3]) {
  __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[0]), _mm_loadu_ps(&axis[0][i])),
                          _mm_mul_ps(_mm_set1_ps(p[1]), _mm_loadu_ps(&axis[1][i])));
  return _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(p[2]), _mm_loadu_ps(&axis[2][i])));
}

inline __m128 insideLanes(__m128 a, __m128 radius) {
  return _mm_and_ps(_mm_cmpgt_ps(a, _mm_xor_ps(radius, _mm_set1_ps(-0.0f))), _mm_cmplt_ps(a, radius));
}
#endif

}  // namespace crater_detail

template <typename Use>
void ForEachTouchingCrater(const CraterLanes& lanes, int32 count, const float point[3], Use use) {
  using namespace crater_detail;
  int32 i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= count; i += 4) {
    __m128 a = laneDots(lanes.axisU, i, point);
    __m128 b = laneDots(lanes.axisV, i, point);
    __m128 radius = _mm_loadu_ps(&lanes.radius[i]);
    int touching = _mm_movemask_ps(_mm_and_ps(insideLanes(a, radius), insideLanes(b, radius)));
    if (touching == 0) continue;
    float av[4], bv[4];
    _mm_storeu_ps(av, a);
    _mm_storeu_ps(bv, b);
    for (int k = 0; k < 4; ++k)
      if (touching & (1 << k)) use(i + k, av[k], bv[k]);
  }
#endif
  for (; i < count; ++i) {
    float a = laneDot(lanes.axisU, i, point);
    if (!inside(a, lanes.radius[i])) continue;
    float b = laneDot(lanes.axisV, i, point);
    if (inside(b, lanes.radius[i])) use(i, a, b);
  }
}
