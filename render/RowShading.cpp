#include "render/RowShading.h"

#include <cstring>

namespace {

// The largest sample value of the document: 255, 32768, or 1.0 for floats.
double documentMaximum(const FilterRecord* record) {
  if (record->depth == 8) return 255.0;
  return record->depth == 16 ? 32768.0 : 1.0;
}

void storeSample(uint8* address, int32 depth, double unit, double maximum) {
  if (depth == 8) {
    *address = uint8(unit * maximum + 0.5);
  } else if (depth == 16) {
    auto value = uint16(unit * maximum + 0.5);
    std::memcpy(address, &value, sizeof value);
  } else {
    auto value = float(unit);
    std::memcpy(address, &value, sizeof value);
  }
}

}  // namespace

// Not built yet: until the planet renderer lands, each row shows a test
// pattern of the working area: red ramps across, green down, blue in
// 16-pixel checks, alpha opaque.
void DoSolarRect(Globals* globals) {
  FilterRecord* record = globals->filterRecord;
  if (!record->outData) return;
  int32 sampleBytes = record->depth / 8;
  double maximum = documentMaximum(record);
  int32 y = globals->shadingRow;
  auto* row = static_cast<uint8*>(record->outData);
  for (int32 x = 0; x < globals->areaWidth; ++x) {
    double channels[4] = {double(x) / double(globals->areaWidth), double(y) / double(globals->areaHeight),
                          ((x / 16 + y / 16) & 1) ? 1.0 : 0.25, 1.0};
    uint8* pixel = row + x * record->planes * sampleBytes;
    for (int32 plane = 0; plane < record->planes; ++plane)
      storeSample(pixel + plane * sampleBytes, record->depth, channels[plane < 3 ? plane : 3], maximum);
  }
}
