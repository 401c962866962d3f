// Fast roots, normalisation and rotations of the renderer.
//
// The estimates here (a bit-level inverse square root refined by two Newton
// steps) stand in for exact roots throughout the renderer; their small
// errors are part of every rendered planet, so they must stay exactly as
// they are. All arithmetic is single precision unless a comment says
// otherwise. Matrices are three rows of four floats; the fourth float of a
// row is never written.
#pragma once

#include <cstring>

#include "platform/mactypes/MacTypes.h"

using Matrix3x4 = float[3][4];

// 1 / sqrt(x): 0x5F375A86 minus half the bits of x, then two Newton steps.
// The halving shifts the sign in; the subtraction wraps around in 32 bits,
// so that a negative x (out of range, gives no number) stays defined.
inline float InvSqrtQuakey(float x) {
  int32 bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = int32(0x5F375A86u - uint32(bits >> 1));
  float y;
  std::memcpy(&y, &bits, sizeof y);
  float halfX = 0.5f * x;
  y = y * (1.5f - halfX * y * y);
  y = y * (1.5f - halfX * y * y);
  return y;
}

// sqrt(x) as x times the fast inverse root.
inline float SqrtQuakeyFloat(float x) { return x * InvSqrtQuakey(x); }

inline float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Scales v to unit length by the fast inverse root, without a zero test.
inline void normalize3(float v[3]) {
  float k = InvSqrtQuakey(Dot3(v, v));
  v[0] *= k;
  v[1] *= k;
  v[2] *= k;
}
inline void normalize2(float v[2]) {
  float k = InvSqrtQuakey(v[0] * v[0] + v[1] * v[1]);
  v[0] *= k;
  v[1] *= k;
}

// Unit length in place; a zero or not-a-number vector becomes (0, 0, 1).
// Short vectors (squared length up to 0.05) use an exact double root.
void NormalizeVector(float v[3]);

// The rotation by angle (radians) about a unit axis, for column vectors.
void MatrixFromAxisAngle(const float axis[3], float angle, Matrix3x4 m);

// dst = src as a row vector times m (src and dst may be the same).
inline void MultiplyRowVectorBy3x3(const float src[3], const Matrix3x4 m, float dst[3]) {
  float x = src[0] * m[0][0] + src[1] * m[1][0] + src[2] * m[2][0];
  float y = src[0] * m[0][1] + src[1] * m[1][1] + src[2] * m[2][1];
  float z = src[0] * m[0][2] + src[1] * m[1][2] + src[2] * m[2][2];
  dst[0] = x;
  dst[1] = y;
  dst[2] = z;
}

inline void Cross3(const float a[3], const float b[3], float out[3]) {
  float x = a[1] * b[2] - a[2] * b[1];
  float y = a[2] * b[0] - a[0] * b[2];
  float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// acos with its argument clamped into -1..1, so that settings that are not
// quite unit vectors still give an angle.
float ClampedAcos(float cosine);
