/*
 * Solves the sky's small line and sphere equations in closed form, with no shared state. The two
 * sphere functions test the sign of the discriminant before taking a root, so a miss never reaches
 * the fast square root.
 */
#include "render/SkyGeometry.h"

#include "render/VectorMath.h"

float DistanceFromPointToLine(const float p[3], const float d[3], float nearest[3], float* parameter) {
  // d need not have unit length, since its squared length is divided out, but it must not be zero.
  float t = Dot3(p, d) / Dot3(d, d);
  *parameter = t;
  for (int i = 0; i < 3; ++i) nearest[i] = t * d[i];
  float offset[3] = {p[0] - nearest[0], p[1] - nearest[1], p[2] - nearest[2]};
  return SqrtQuakeyFloat(Dot3(offset, offset));
}

void FindCylinderZfromNearest(const float p[3], const float n[3], float point[3], float* z) {
  float dx = p[0] - n[0];
  float dy = p[1] - n[1];
  float q = 4.0f * (1.0f - dx * dx - dy * dy);
  point[0] = p[0];
  point[1] = p[1];
  if (q < 0.0f) {
    point[2] = 0.0f;
    *z = 0.0f;
    return;
  }
  float half = SqrtQuakeyFloat(q) / 2.0f;
  point[2] = n[2] + half;
  *z = n[2] - half;
}

void SkiesAbove(const float p[3], const float l[3], float out[3]) {
  float direction[3] = {p[0] + l[0], p[1] + l[1], p[2] + l[2]};
  float g = 2.0f * Dot3(p, direction);
  float q = g * g - 4.0f * (Dot3(p, p) - 1.0f);
  if (q < 0.0f) {
    out[0] = 1.0f;
    out[1] = 0.0f;
    out[2] = 0.0f;
    return;
  }
  float root = SqrtQuakeyFloat(q);
  float m = (-g - root) / 2.0f;
  // From inside the sphere the roots have opposite signs, so the first is negative and the larger
  // one is taken.
  if (m < 0.0f) m = (root - g) / 2.0f;
  for (int i = 0; i < 3; ++i) out[i] = p[i] + m * direction[i];
}
