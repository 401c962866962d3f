// Single pixels of one pyramid level, in the form of its sample kind.
//
// Every reader clamps x into 0..levelMaxX and y into 0..levelMaxY, so any
// coordinate gives the nearest edge pixel; every writer ignores a pixel
// outside the level. A pyramid without tiles reads as 0 and ignores
// writes. The level index is the caller's to keep within 0..lastLevel, and
// each caller uses the accessor of its pyramid's kind: none checks it.
// Channel values travel as longs (float kinds as their raw bits); a unit
// colour is four floats with 1.0 as full intensity.
#pragma once

#include <algorithm>
#include <cstring>

#include "pyramids/PyramidDescriptor.h"

// ---- Addressing -----------------------------------------------------------

// The tile holding pixel (x, y) of a level; x and y must lie inside it.
inline const PyrTile& PyrTileOf(const PyramidDescriptor* p, int32 x, int32 y, int32 level) {
  return p->tileTable[p->firstTile[level] + (x >> kPyrTileShift) + (y >> kPyrTileShift) * p->tilesAcross[level]];
}

// Address of pixel (x, y) of a level; x and y must lie inside it.
inline uint8* PyrPixelAddress(const PyramidDescriptor* p, int32 x, int32 y, int32 level) {
  const PyrTile& tile = PyrTileOf(p, x, y, level);
  int32 element = (x & kPyrTileMask) + (y & kPyrTileMask) * tile.width;
  return static_cast<uint8*>(tile.data) + element * p->bytesPerPixel;
}

// Address of the clamped pixel, or null for a pyramid without tiles.
inline const uint8* PyrClampedAddress(const PyramidDescriptor* p, int32 x, int32 y, int32 level) {
  if (!p->tileTable) return nullptr;
  x = std::clamp(x, 0, p->levelMaxX[level]);
  y = std::clamp(y, 0, p->levelMaxY[level]);
  return PyrPixelAddress(p, x, y, level);
}

// Address of a pixel to write, or null when it lies outside the level or there are no tiles.
inline uint8* PyrWritableAddress(const PyramidDescriptor* p, int32 x, int32 y, int32 level) {
  if (!p->tileTable || x < 0 || y < 0 || x > p->levelMaxX[level] || y > p->levelMaxY[level]) return nullptr;
  return PyrPixelAddress(p, x, y, level);
}

template <typename T>
inline T PyrLoad(const uint8* address, int index = 0) {
  T value;
  std::memcpy(&value, address + index * sizeof(T), sizeof(T));
  return value;
}

template <typename T>
inline void PyrStore(uint8* address, int index, T value) {
  std::memcpy(address + index * sizeof(T), &value, sizeof(T));
}

inline uint32 PackColor32(int32 c1, int32 c2, int32 c3, int32 c4) {
  return (uint32(c1 & 0xFF) << 24) | (uint32(c2 & 0xFF) << 16) | (uint32(c3 & 0xFF) << 8) | uint32(c4 & 0xFF);
}

// ---- Readers ------------------------------------------------------------

inline int get_pyramid_sample_point1(int32 x, int32 y, const PyramidDescriptor* p, int32 level) {
  const uint8* a = PyrClampedAddress(p, x, y, level);
  return a ? *a : 0;
}

inline int32 get_pyramid_sample_point_grey32_as_long(int32 x, int32 y, const PyramidDescriptor* p, int32 level) {
  const uint8* a = PyrClampedAddress(p, x, y, level);
  return a ? PyrLoad<int32>(a) : 0;
}

inline void get_pyramid_sample_point4_raw(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32* word) {
  const uint8* a = PyrClampedAddress(p, x, y, level);
  *word = a ? PyrLoad<int32>(a) : 0;
}

inline void get_pyramid_sample_point4call(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32* c1,
                                          int32* c2, int32* c3, int32* c4) {
  const uint8* a = PyrClampedAddress(p, x, y, level);
  uint32 word = a ? PyrLoad<uint32>(a) : 0;
  *c1 = int32(word >> 24);
  *c2 = int32((word >> 16) & 0xFF);
  *c3 = int32((word >> 8) & 0xFF);
  *c4 = int32(word & 0xFF);
}

// Four 32-bit elements of a pixel as longs: uint16 zero-extended, or raw bits.
template <typename Element>
inline void PyrReadFour(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32* c1, int32* c2, int32* c3,
                        int32* c4) {
  const uint8* a = PyrClampedAddress(p, x, y, level);
  int32* out[4] = {c1, c2, c3, c4};
  for (int i = 0; i < 4; ++i) *out[i] = a ? int32(PyrLoad<Element>(a, i)) : 0;
}

inline void get_pyramid_sample_point64bitcall(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32* c1,
                                              int32* c2, int32* c3, int32* c4) {
  PyrReadFour<uint16>(x, y, p, level, c1, c2, c3, c4);
}

inline void get_pyramid_sample_point128bitcall(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32* c1,
                                               int32* c2, int32* c3, int32* c4) {
  PyrReadFour<int32>(x, y, p, level, c1, c2, c3, c4);
}

// One-channel kinds: the byte, the zero-extended 16-bit value or the raw float bits.
int32 get_pyramid_sample_pointGray(int32 x, int32 y, const PyramidDescriptor* p, int32 level);

// Colour kinds and slopes: unpacked bytes, 16-bit values, raw float bits, or
// three sign-extended slopes (the fourth left as it was).
void get_pyramid_sample_pointColorcall(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32* c1,
                                       int32* c2, int32* c3, int32* c4);
inline void get_pyramid_sample_pointColor(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32* c1,
                                          int32* c2, int32* c3, int32* c4) {
  get_pyramid_sample_pointColorcall(x, y, p, level, c1, c2, c3, c4);
}

// Four unit floats red, green, blue, alpha (one-channel kinds: grey, alpha 1).
void get_unitary_color(int32 x, int32 y, const PyramidDescriptor* p, int32 level, float out[4]);

// ---- Writers ------------------------------------------------------------

inline void set_pyramid_sample_point1(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32 value) {
  if (uint8* a = PyrWritableAddress(p, x, y, level)) *a = uint8(value);
}

inline void set_pyramid_sample_point4(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32 c1, int32 c2,
                                      int32 c3, int32 c4) {
  if (uint8* a = PyrWritableAddress(p, x, y, level)) PyrStore<uint32>(a, 0, PackColor32(c1, c2, c3, c4));
}

inline void set_pyramid_sample_point64bit(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32 c1,
                                          int32 c2, int32 c3, int32 c4) {
  uint8* a = PyrWritableAddress(p, x, y, level);
  if (!a) return;
  int32 values[4] = {c1, c2, c3, c4};
  for (int i = 0; i < 4; ++i) PyrStore<uint16>(a, i, uint16(values[i]));
}

inline void set_pyramid_sample_point128bit_floats(int32 x, int32 y, const PyramidDescriptor* p, int32 level, float c1,
                                                  float c2, float c3, float c4) {
  uint8* a = PyrWritableAddress(p, x, y, level);
  if (!a) return;
  float values[4] = {c1, c2, c3, c4};
  for (int i = 0; i < 4; ++i) PyrStore<float>(a, i, values[i]);
}

// Colour kinds and slopes, by kind (float kinds take raw bits).
void set_pyramid_sample_pointColor(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32 c1, int32 c2,
                                   int32 c3, int32 c4);

// A unit colour into kPyrColor32bit, kPyrColor64bit or kPyrColor128bit; other kinds untouched.
void set_unitary_color(int32 x, int32 y, const PyramidDescriptor* p, int32 level, const float in[4]);

// ---- Float to byte ------------------------------------------------------

// trunc(255 v) clamped to 0..255; NaN gives 0.
int make8from32f(float v);
// 0 for v < 0 or NaN, else trunc(sqrt(min(v, 65535)) * 255) at most 255.
int make8from32f_for_little_previews(float v);
