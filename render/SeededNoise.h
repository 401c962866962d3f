// The seeded byte table and the gradient noise built from it.
//
// init_hash rebuilds Storage.hashTable from the fixed source table and the
// seed; init_perlin then builds the noise's permutation and unit gradients
// from the byte table. The same seed always gives the same tables, and
// seeds that differ by a multiple of 2048 give equal ones. noise3 is a
// classic 3-D gradient noise, 0 at every lattice point, smooth across
// cells; it is the innermost call of the renderer and does only table
// lookups and float arithmetic.
#pragma once

#include <cmath>

#include "core/Globals.h"
#include "core/Storage.h"

void init_hash(Globals* globals, int32 seed);
void init_perlin(Globals* globals);

// The low byte of entry (index AND 2047) of the byte table.
inline int32 HashByte(const Storage* storage, int32 index) { return storage->hashTable[index & 2047] & 255; }

// A deterministic unit vector from three bytes at *hashIndex (advanced by 3
// per try); (0, 0, 1) after 16 rejected tries.
void RandomPointOnUnitSphere(float* x, float* y, float* z, int32* hashIndex, const Globals* globals);

namespace noise_detail {

// The lattice cell and the fraction within it of one coordinate. The cell is
// floor(t), taken by truncation and a step down for negative fractions (no
// library call), so coordinates below -4096 still find their cell; a
// coordinate beyond the int range (only from broken input) is taken as 0.
inline void Lattice(float coordinate, int32* cell0, int32* cell1, float* fraction0, float* fraction1) {
  float t = coordinate + 4096.0f;
  bool representable = t > -2147483648.0f && t < 2147483648.0f;
  int32 cell = representable ? int32(t) : 0;
  if (float(cell) > t) --cell;
  *cell0 = cell & 255;
  *cell1 = (*cell0 + 1) & 255;
  *fraction0 = representable ? t - float(cell) : 0.0f;
  *fraction1 = *fraction0 - 1.0f;
}

inline float SCurve(float r) { return r * r * (3.0f - 2.0f * r); }
inline float Lerp(float s, float a, float b) { return a + s * (b - a); }
inline float GradientDot(const float g[3], float u, float v, float w) { return g[0] * u + g[1] * v + g[2] * w; }

}  // namespace noise_detail

inline float noise3(const Storage* storage, const float point[3]) {
  using namespace noise_detail;
  int32 bx0, bx1, by0, by1, bz0, bz1;
  float rx0, rx1, ry0, ry1, rz0, rz1;
  Lattice(point[0], &bx0, &bx1, &rx0, &rx1);
  Lattice(point[1], &by0, &by1, &ry0, &ry1);
  Lattice(point[2], &bz0, &bz1, &rz0, &rz1);
  const int32* p = storage->perlinPermutation;
  const float(*g)[3] = storage->perlinGradients3;
  int32 i = p[bx0], j = p[bx1];
  int32 b00 = p[i + by0], b10 = p[j + by0], b01 = p[i + by1], b11 = p[j + by1];
  float sx = SCurve(rx0), sy = SCurve(ry0), sz = SCurve(rz0);
  float a1 = Lerp(sx, GradientDot(g[b00 + bz0], rx0, ry0, rz0), GradientDot(g[b10 + bz0], rx1, ry0, rz0));
  float b1 = Lerp(sx, GradientDot(g[b01 + bz0], rx0, ry1, rz0), GradientDot(g[b11 + bz0], rx1, ry1, rz0));
  float c = Lerp(sy, a1, b1);
  float a2 = Lerp(sx, GradientDot(g[b00 + bz1], rx0, ry0, rz1), GradientDot(g[b10 + bz1], rx1, ry0, rz1));
  float b2 = Lerp(sx, GradientDot(g[b01 + bz1], rx0, ry1, rz1), GradientDot(g[b11 + bz1], rx1, ry1, rz1));
  float d = Lerp(sy, a2, b2);
  return Lerp(sz, c, d);
}

inline float noise3(const Globals* globals, const float point[3]) { return noise3(globals->storage, point); }
