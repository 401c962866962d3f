/*
 * Builds the tables that noise3 reads and draws seeded unit vectors. init_hash must run before
 * init_perlin and RandomPointOnUnitSphere, since both take their bytes from hashTable; a new seed
 * therefore needs both tables rebuilt, in that order.
 */
#include "render/SeededNoise.h"

#include <utility>

#include "render/HashSourceTable.h"
#include "render/VectorMath.h"

void init_hash(Globals* globals, int32 seed) {
  int32* h = globals->storage->hashTable;
  for (int i = 0; i < kHashTableSize; ++i) h[i] = HashSourceTable[i] & 255;
  // Only (p + seed) AND 2047 matters, so the sum is taken without overflow.
  uint32 offset = uint32(seed);
  for (int p = 0; p < kHashTableSize; ++p) {
    // k indexes h directly, so the source entries must lie within the table.
    int32 k = HashSourceTable[(uint32(p) + offset) & 2047];
    std::swap(h[p], h[k]);
    h[p] = HashSourceTable[p] & 255;
  }
}

namespace {

// A byte h as a gradient component: h / 256 for odd h, (h - 256) / 256 for
// even h, never 0.
float gradientComponent(int32 h) { return float(((h | (h << 8)) % 512) - 256) / 256.0f; }

}  // namespace

void init_perlin(Globals* globals) {
  Storage* s = globals->storage;
  int32* p = s->perlinPermutation;
  float(*g)[3] = s->perlinGradients3;
  for (int i = 0; i < 256; ++i) {
    p[i] = i;
    // Entry 0 reads bytes 45, 47 and 49; entry 255 ends at 3109, just before the shuffle's first
    // byte, 3111.
    for (int axis = 0; axis < 3; ++axis) g[i][axis] = gradientComponent(HashByte(s, 39 + 12 * i + 6 + 2 * axis));
    normalize3(g[i]);
  }
  for (int i = 255; i >= 1; --i) std::swap(p[i], p[HashByte(s, 3111 + 2 * (255 - i))]);
  // noise3 adds two values of up to 255, so the repeated entries let it index up to 510 without
  // wrapping.
  for (int e = 0; e <= 257; ++e) {
    p[256 + e] = p[e];
    for (int axis = 0; axis < 3; ++axis) g[256 + e][axis] = g[e][axis];
  }
  for (int x = 0; x < 256; ++x)
    for (int y = 0; y < 256; ++y) s->perlinCorners[x][y] = uint8(p[p[x] + y]);
}

void RandomPointOnUnitSphere(float* x, float* y, float* z, int32* hashIndex, const Globals* globals) {
  const Storage* s = globals->storage;
  constexpr float kByteToUnit = 0.007843137254902f;  // 2 / 255
  for (int attempt = 0; attempt < 16; ++attempt) {
    int32 n = *hashIndex;
    *hashIndex = n + 3;
    float px = float(HashByte(s, n)) * kByteToUnit - 1.0f;
    float py = float(HashByte(s, n + 1)) * kByteToUnit - 1.0f;
    float pz = float(HashByte(s, n + 2)) * kByteToUnit - 1.0f;
    float k = InvSqrtQuakey(px * px + py * py + pz * pz);
    // Keeps only points inside the unit ball, so directions do not crowd towards the cube's
    // corners: (1, 1, 1) gives about 0.58 and is rejected.
    if (k >= 1.0f) {
      *x = px * k;
      *y = py * k;
      *z = pz * k;
      return;
    }
  }
  *x = 0.0f;
  *y = 0.0f;
  *z = 1.0f;
}
