/*
 * Turns the four corner heights of a cell into at most two line segments and adds their lengths to
 * nearby pixels. mystery_dot replaces missing corners, picks a case from which corners reach the
 * level, and finds segment ends on the cell's edges with crossing. Each segment goes to
 * draw_Wu_segment, which only adds to the accumulators, so several levels can share a cell and
 * clearing is left to the caller.
 */
#include "render/ContourLines.h"

#include <cmath>

#include "render/LineBuffer.h"
#include "render/PixelCoverage.h"

namespace {

// Where the straight line between corner values p and q meets the level,
// as the fraction of the way from p.
float crossing(float p, float q, float level) {
  // p and q must differ, or the division is by zero. The switch in mystery_dot keeps this by
  // asking only about edges whose ends were classified differently. With p = 1, q = 4 and level 2,
  // dp = -1 and dq = 2, giving 2 / -3 + 1 = 1/3.
  float dp = p - level, dq = q - level;
  return q < p ? dp / (dp - dq) : dq / (dp - dq) + 1.0f;
}

int32 caseOf(float a, float b, float c, float d, float level, bool strict) {
  auto above = [&](float v) { return strict ? v > level : v >= level; };
  return int32(above(a)) + 2 * int32(above(b)) + 4 * int32(above(c)) + 8 * int32(above(d));
}

// The contour accumulators of the cell's left (x) and right (x + 1) buffer columns.
float* accumulator(const LineBufferColumns& columns, int32 bufferColumn, int32 slot) {
  // ColumnOfPixel adds one to a pixel number, so one is taken off to address the buffer column
  // itself.
  return &ColumnOfPixel(columns, bufferColumn - 1)->contour[slot];
}

}  // namespace

void draw_Wu_segment(float ua, float va, float ub, float vb, const LineBufferColumns& columns, int32 x, int32 current,
                     int32 next) {
  float du = ua - ub, dv = va - vb;
  float length = std::sqrt(du * du + dv * dv);
  // The weights of the four pixels sum to 1, so the total added equals the length. A level segment
  // from (0, 0.5) to (1, 0.5) has its midpoint at (0.5, 0.5) and gives each pixel 0.25.
  float mu = (ua + ub) / 2.0f, mv = (va + vb) / 2.0f;
  *accumulator(columns, x, current) += length * (1.0f - mu) * (1.0f - mv);
  *accumulator(columns, x + 1, current) += length * mu * (1.0f - mv);
  *accumulator(columns, x, next) += length * (1.0f - mu) * mv;
  *accumulator(columns, x + 1, next) += length * mu * mv;
}

void mystery_dot(float a, float b, float c, float d, float level, const LineBufferColumns& columns, int32 x, int32 current,
                 int32 next) {
  // A missing corner is set just above d. Left at -2, it would draw a false contour for levels
  // between -2 and d along the first row and column.
  float missing = d + 0.00001f;
  if (a == kNoNeighbourValue) a = missing;
  if (b == kNoNeighbourValue) b = missing;
  if (c == kNoNeighbourValue) c = missing;
  int32 k = caseOf(a, b, c, d, level, false);
  // When all corners reach the level, those exactly on it are recounted as below, so a higher
  // area's edge is still found. With a = b = 2, c = d = 3 and level 2, case 15 becomes 12 and the
  // segment follows the top edge; four equal corners give case 0.
  if (k == 15) k = caseOf(a, b, c, d, level, true);
  auto segment = [&](float ua, float va, float ub, float vb) { draw_Wu_segment(ua, va, ub, vb, columns, x, current, next); };
  switch (k) {
    case 1:
    case 14: segment(crossing(a, b, level), 0.0f, 0.0f, crossing(a, c, level)); break;
    case 2:
    case 13: segment(crossing(a, b, level), 0.0f, 1.0f, crossing(b, d, level)); break;
    case 3:
    case 12: segment(0.0f, crossing(a, c, level), 1.0f, crossing(b, d, level)); break;
    case 4:
    case 11: segment(crossing(c, d, level), 1.0f, 0.0f, crossing(a, c, level)); break;
    case 5:
    case 10: segment(crossing(a, b, level), 0.0f, crossing(c, d, level), 1.0f); break;
    // Opposite corners are above the level, so the contour crosses all four edges and takes two
    // segments, here around b and c.
    case 6:
      segment(crossing(a, b, level), 0.0f, 1.0f, crossing(b, d, level));
      segment(crossing(c, d, level), 1.0f, 0.0f, crossing(a, c, level));
      break;
    case 7:
    case 8: segment(crossing(c, d, level), 1.0f, 1.0f, crossing(b, d, level)); break;
    case 9:
      segment(crossing(a, b, level), 0.0f, 0.0f, crossing(a, c, level));
      segment(crossing(c, d, level), 1.0f, 1.0f, crossing(b, d, level));
      break;
    default: break;
  }
}
