/*
 * Holds the larger vector helpers, all stateless: normalising with a fallback direction, building
 * a rotation, and a guarded arc cosine.
 */
#include "render/VectorMath.h"

#include <algorithm>
#include <cmath>

void NormalizeVector(float v[3]) {
  float s = Dot3(v, v);
  if (!(s > 0.0f)) {
    v[0] = 0.0f;
    v[1] = 0.0f;
    v[2] = 1.0f;
    return;
  }
  float k = s > 0.05f ? InvSqrtQuakey(s) : float(1.0 / std::sqrt(double(s)));
  v[0] *= k;
  v[1] *= k;
  v[2] *= k;
}

void MatrixFromAxisAngle(const float axis[3], float angle, Matrix3x4 m) {
  float c = std::cos(angle / 2.0f);
  float s = std::sin(angle / 2.0f);
  float x = axis[0], y = axis[1], z = axis[2];
  // By the half-angle identities ss2 is 1 - cos(angle) and cs2 is sin(angle); a quarter turn about
  // z therefore carries (1, 0, 0) onto (0, 1, 0).
  float ss2 = 2.0f * s * s;
  float cs2 = 2.0f * c * s;
  m[0][0] = 1.0f - ss2 * (y * y + z * z);
  m[0][1] = ss2 * x * y - cs2 * z;
  m[0][2] = cs2 * y + ss2 * x * z;
  m[1][0] = cs2 * z + ss2 * x * y;
  m[1][1] = 1.0f - ss2 * (z * z + x * x);
  m[1][2] = ss2 * y * z - cs2 * x;
  m[2][0] = ss2 * x * z - cs2 * y;
  m[2][1] = ss2 * y * z + cs2 * x;
  m[2][2] = 1.0f - ss2 * (x * x + y * y);
}

float ClampedAcos(float cosine) {
  // The clamp below would pass a not-a-number value on, so it is turned into angle 0 first.
  if (std::isnan(cosine)) return 0.0f;
  return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}
