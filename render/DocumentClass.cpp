/*
 * Classifies the host's document by image mode and depth, and converts samples between host bytes
 * and floats.
 */
#include "render/DocumentClass.h"

#include <cstring>

// Mode and depth must agree: plugInModeRGBColor at depth 16 matches neither test and falls through
// to thirtyTwoBit.
DocumentClass DocumentClassOf(const FilterRecord* record) {
  int16 mode = record->imageMode;
  if ((mode == plugInModeGrayScale || mode == plugInModeRGBColor) && record->depth <= 8)
    return DocumentClass::eightBit;
  if ((mode == plugInModeGray16 || mode == plugInModeRGB48) && record->depth == 16) return DocumentClass::sixteenBit;
  return DocumentClass::thirtyTwoBit;
}

ShadingScale ShadingScaleOf(DocumentClass documentClass) {
  switch (documentClass) {
    case DocumentClass::eightBit: return {255.0f, 128.0f, 1.0f};
    case DocumentClass::sixteenBit: return {32768.0f, 16384.0f, 128.0f};
    default: return {65535.0f, 32767.0f, 128.0f};
  }
}

// Wider samples are copied with memcpy, so the row needs no particular alignment.
float LoadHostSample(const uint8* base, int32 index, int32 sampleBytes) {
  const uint8* a = base + size_t(index) * size_t(sampleBytes);
  if (sampleBytes == 1) return float(*a);
  if (sampleBytes == 2) {
    uint16 v;
    std::memcpy(&v, a, sizeof v);
    return float(v);
  }
  float v;
  std::memcpy(&v, a, sizeof v);
  return v;
}

// The value is not clamped: for integer samples it must already fit, as C++ leaves an out-of-range
// conversion undefined. 254.9 is stored as 254.
void StoreHostSample(uint8* base, int32 index, int32 sampleBytes, float value) {
  uint8* a = base + size_t(index) * size_t(sampleBytes);
  if (sampleBytes == 1) {
    *a = uint8(value);
  } else if (sampleBytes == 2) {
    auto v = uint16(value);
    std::memcpy(a, &v, sizeof v);
  } else {
    std::memcpy(a, &value, sizeof value);
  }
}
