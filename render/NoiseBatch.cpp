#include "render/NoiseBatch.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>

namespace {

// The lattice cells and fractions of one coordinate in four lanes, as
// noise_detail::Lattice takes them: floor by truncation and a step down,
// 0 for a coordinate beyond the int range.
struct LatticeLanes {
  __m128i cell0, cell1;
  __m128 fraction0, fraction1;
};

LatticeLanes lattice(__m128 coordinate) {
  const __m128 t = _mm_add_ps(coordinate, _mm_set1_ps(4096.0f));
  const __m128 representable =
      _mm_and_ps(_mm_cmpgt_ps(t, _mm_set1_ps(-2147483648.0f)), _mm_cmplt_ps(t, _mm_set1_ps(2147483648.0f)));
  __m128i cell = _mm_and_si128(_mm_cvttps_epi32(t), _mm_castps_si128(representable));
  // A true comparison is all ones, -1: the step down.
  cell = _mm_add_epi32(cell, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(cell), t)));
  const __m128i byteMask = _mm_set1_epi32(255);
  LatticeLanes l;
  l.cell0 = _mm_and_si128(cell, byteMask);
  l.cell1 = _mm_and_si128(_mm_add_epi32(l.cell0, _mm_set1_epi32(1)), byteMask);
  l.fraction0 = _mm_and_ps(_mm_sub_ps(t, _mm_cvtepi32_ps(cell)), representable);
  l.fraction1 = _mm_sub_ps(l.fraction0, _mm_set1_ps(1.0f));
  return l;
}

__m128 sCurve(__m128 r) {
  return _mm_mul_ps(_mm_mul_ps(r, r), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), r)));
}

__m128 lerp(__m128 s, __m128 a, __m128 b) { return _mm_add_ps(a, _mm_mul_ps(s, _mm_sub_ps(b, a))); }

// The dot products of the gradients of one corner with (u, v, w), one lane
// each: lane l's gradient is row xy[l] + z[l] of the table. A row is read
// as four floats: rows are at most 255 + 255, well inside the table.
// Inlined into each of its eight uses, where the compiler left a call.
[[gnu::always_inline]] inline __m128 gradientDot(const float (*gradients)[3], const int32 (&xy)[4], const int32* z,
                                                 __m128 u, __m128 v, __m128 w) {
  __m128 g0 = _mm_loadu_ps(gradients[xy[0] + z[0]]);
  __m128 g1 = _mm_loadu_ps(gradients[xy[1] + z[1]]);
  __m128 g2 = _mm_loadu_ps(gradients[xy[2] + z[2]]);
  __m128 g3 = _mm_loadu_ps(gradients[xy[3] + z[3]]);
  _MM_TRANSPOSE4_PS(g0, g1, g2, g3);
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(g0, u), _mm_mul_ps(g1, v)), _mm_mul_ps(g2, w));
}

// The permuted (x, y) cell of each of the four xy corners (bit 0 the x
// cell, bit 1 the y cell) per lane, and the z cells, as noise3 looks them up
// (p[p[x] + y], taken in one look-up from the combined table).
struct CornerCells {
  int32 xy[4][4];  // [corner][lane]
  alignas(16) int32 z[2][4];
};

CornerCells cornerCells(const uint8 (*corners)[256], const LatticeLanes& x, const LatticeLanes& y,
                        const LatticeLanes& z) {
  alignas(16) int32 bx[2][4], by[2][4];
  _mm_store_si128(reinterpret_cast<__m128i*>(bx[0]), x.cell0);
  _mm_store_si128(reinterpret_cast<__m128i*>(bx[1]), x.cell1);
  _mm_store_si128(reinterpret_cast<__m128i*>(by[0]), y.cell0);
  _mm_store_si128(reinterpret_cast<__m128i*>(by[1]), y.cell1);
  CornerCells c;
  _mm_store_si128(reinterpret_cast<__m128i*>(c.z[0]), z.cell0);
  _mm_store_si128(reinterpret_cast<__m128i*>(c.z[1]), z.cell1);
  for (int lane = 0; lane < 4; ++lane) {
    c.xy[0][lane] = corners[bx[0][lane]][by[0][lane]];
    c.xy[1][lane] = corners[bx[1][lane]][by[0][lane]];
    c.xy[2][lane] = corners[bx[0][lane]][by[1][lane]];
    c.xy[3][lane] = corners[bx[1][lane]][by[1][lane]];
  }
  return c;
}

}  // namespace

void noise3x4(const Storage* storage, const float points[4][3], float out[4]) {
  const LatticeLanes x = lattice(_mm_setr_ps(points[0][0], points[1][0], points[2][0], points[3][0]));
  const LatticeLanes y = lattice(_mm_setr_ps(points[0][1], points[1][1], points[2][1], points[3][1]));
  const LatticeLanes z = lattice(_mm_setr_ps(points[0][2], points[1][2], points[2][2], points[3][2]));
  const CornerCells c = cornerCells(storage->perlinCorners, x, y, z);
  const float(*g)[3] = storage->perlinGradients3;
  const __m128 sx = sCurve(x.fraction0), sy = sCurve(y.fraction0), sz = sCurve(z.fraction0);
  const __m128 a1 = lerp(sx, gradientDot(g, c.xy[0], c.z[0], x.fraction0, y.fraction0, z.fraction0),
                         gradientDot(g, c.xy[1], c.z[0], x.fraction1, y.fraction0, z.fraction0));
  const __m128 b1 = lerp(sx, gradientDot(g, c.xy[2], c.z[0], x.fraction0, y.fraction1, z.fraction0),
                         gradientDot(g, c.xy[3], c.z[0], x.fraction1, y.fraction1, z.fraction0));
  const __m128 a2 = lerp(sx, gradientDot(g, c.xy[0], c.z[1], x.fraction0, y.fraction0, z.fraction1),
                         gradientDot(g, c.xy[1], c.z[1], x.fraction1, y.fraction0, z.fraction1));
  const __m128 b2 = lerp(sx, gradientDot(g, c.xy[2], c.z[1], x.fraction0, y.fraction1, z.fraction1),
                         gradientDot(g, c.xy[3], c.z[1], x.fraction1, y.fraction1, z.fraction1));
  _mm_storeu_ps(out, lerp(sz, lerp(sy, a1, b1), lerp(sy, a2, b2)));
}

#else

void noise3x4(const Storage* storage, const float points[4][3], float out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = noise3(storage, points[k]);
}

#endif

void noise3Many(const Storage* storage, const float (*points)[3], int32 count, float* values) {
  int32 k = 0;
  for (; k + 4 <= count; k += 4) noise3x4(storage, points + k, values + k);
  if (count - k == 1) values[k] = noise3(storage, points[k]);
  if (count - k > 1) {
    float last[4][3], lastValues[4];
    for (int lane = 0; lane < 4; ++lane)  // idle lanes repeat the last point
      for (int axis = 0; axis < 3; ++axis) last[lane][axis] = points[k + std::min(lane, count - k - 1)][axis];
    noise3x4(storage, last, lastValues);
    for (int lane = 0; lane < count - k; ++lane) values[k + lane] = lastValues[lane];
  }
}
