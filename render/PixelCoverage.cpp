/*
 * Sorts a cell's corners into those above e and the rest, and adds up the triangles or the
 * trapezoid that the edge crossings cut off. pixelcoverage2 fills in missing corners, picks the
 * case and bounds the result; pixelcoverage goes through it and drops the case.
 */
#include "render/PixelCoverage.h"

namespace {

// The fraction of the way from corner p toward corner q where the edge crosses e.
inline float crossing(float p, float q, float e) { return (p - e) / ((p - e) - (q - e)); }

inline float triangle(float t1, float t2) { return t1 * t2 / 2.0f; }

// Every crossing runs between a corner above e and one that is not, so its divisor cannot be 0.
// With a = 3, the others 1 and e = 2, case 1 has both crossings at 0.5 and covers 0.125.
float coverageOfCase(int32 cellCase, float a, float b, float c, float d, float e) {
  switch (cellCase) {
    case 0: return 0.0f;
    case 1: return triangle(crossing(a, b, e), crossing(a, c, e));
    case 2: return triangle(crossing(b, a, e), crossing(b, d, e));
    case 3: return (crossing(a, c, e) + crossing(b, d, e)) / 2.0f;
    case 4: return triangle(crossing(c, a, e), crossing(c, d, e));
    case 5: return (crossing(a, b, e) + crossing(c, d, e)) / 2.0f;
    case 6: return triangle(crossing(b, a, e), crossing(b, d, e)) + triangle(crossing(c, a, e), crossing(c, d, e));
    case 7: return 1.0f - triangle(crossing(d, b, e), crossing(d, c, e));
    case 8: return triangle(crossing(d, b, e), crossing(d, c, e));
    case 9: return triangle(crossing(a, b, e), crossing(a, c, e)) + triangle(crossing(d, b, e), crossing(d, c, e));
    case 10: return (crossing(b, a, e) + crossing(d, c, e)) / 2.0f;
    case 11: return 1.0f - triangle(crossing(c, a, e), crossing(c, d, e));
    case 12: return (crossing(c, a, e) + crossing(d, b, e)) / 2.0f;
    case 13: return 1.0f - triangle(crossing(b, a, e), crossing(b, d, e));
    case 14: return 1.0f - triangle(crossing(a, b, e), crossing(a, c, e));
    default: return 1.0f;
  }
}

}  // namespace

float pixelcoverage2(float a, float b, float c, float d, float e, int32* cellCase) {
  float missing = d + 0.00001f;
  if (a == kNoNeighbourValue) a = missing;
  if (b == kNoNeighbourValue) b = missing;
  if (c == kNoNeighbourValue) c = missing;
  *cellCase = int32(a > e) + 2 * int32(b > e) + 4 * int32(c > e) + 8 * int32(d > e);
  float coverage = coverageOfCase(*cellCase, a, b, c, d, e);
  // Written so that a NaN, which fails both comparisons, also gives 0.
  return coverage >= 0.0f && coverage <= 1.0f ? coverage : 0.0f;
}

float pixelcoverage(float a, float b, float c, float d, float e) {
  int32 cellCase;
  return pixelcoverage2(a, b, c, d, e, &cellCase);
}
