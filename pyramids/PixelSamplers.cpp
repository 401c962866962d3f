#include "pyramids/PixelSamplers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/Storage.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PixelBlock.h"

namespace {

constexpr int kTaps = kFilterTaps;
constexpr float kCoordinateLimit = 1.0e9f;  // keeps float-to-int conversions defined

// Where a sample falls: the centre pixel and the phase on each axis.
struct SamplePoint {
  int32 cx, cy;
  int32 px, py;
};

// Centre pixel and phase on one axis; NaN is taken as 0. The floor is taken
// by hand (a is clamped well inside the int32 range), which saves a library
// call on machines without a rounding instruction.
void locate(float position, int32* centre, int32* phase) {
  float a = std::isnan(position) ? 0.5f : std::clamp(position, -kCoordinateLimit, kCoordinateLimit) + 0.5f;
  int32 floorA = int32(a);
  if (float(floorA) > a) --floorA;
  *centre = floorA;
  *phase = std::clamp(int32((a - float(floorA)) * 128.0f), 0, kFilterPhases - 1);
}

SamplePoint locate(float x, float y) {
  SamplePoint s{};
  locate(x, &s.cx, &s.px);
  locate(y, &s.cy, &s.py);
  return s;
}

int32 wrap(int32 value, int32 size) {
  int32 r = value % size;
  return r < 0 ? r + size : r;
}

int32 tapColumn(const PyramidDescriptor* p, int32 level, int32 x) {
  bool wraps = p->edgeMode == kPyrEdgeWrapXY || p->edgeMode == kPyrEdgeWrapX;
  return wraps ? wrap(x, p->levelWidth[level]) : std::clamp(x, 0, p->levelMaxX[level]);
}

int32 tapRow(const PyramidDescriptor* p, int32 level, int32 y) {
  return p->edgeMode == kPyrEdgeWrapXY ? wrap(y, p->levelHeight[level]) : std::clamp(y, 0, p->levelMaxY[level]);
}

// Runs combine on the sample's 5 x 5 window, whose taps beyond the level
// follow the pyramid's edge mode. PixelBytes as for TileBlock.
template <int PixelBytes = 0, typename Combine>
void withWindow(const PyramidDescriptor* p, int32 level, const SamplePoint& s, Combine combine) {
  WithPixelBlock<kTaps, PixelBytes>(
      p, level, s.cx - 2, s.cy - 2, [p, level](int32 x) { return tapColumn(p, level, x); },
      [p, level](int32 y) { return tapRow(p, level, y); }, combine);
}

// Weighted channel values of one pixel, added into per-channel sums, by kind.
struct Gray8 {
  static constexpr int channels = 1;
  static constexpr int bytes = 1;
  using Sum = int32;  // |sum| <= 255 x 2400 x 2400 < 2^31
  static void add(const uint8* a, int32 w, Sum* sums) { sums[0] += w * int32(*a); }
};
struct Color32 {
  static constexpr int channels = 4;
  static constexpr int bytes = 4;
  using Sum = int32;
  static void add(const uint8* a, int32 w, Sum* sums) {
    uint32 word = PyrLoad<uint32>(a);
    sums[0] += w * int32(word >> 24);
    sums[1] += w * int32((word >> 16) & 0xFF);
    sums[2] += w * int32((word >> 8) & 0xFF);
    sums[3] += w * int32(word & 0xFF);
  }
};
struct Color64 {
  static constexpr int channels = 4;
  static constexpr int bytes = 8;
  using Sum = int64_t;  // 16-bit values times 32768-scale weights exceed 32 bits
  static void add(const uint8* a, int32 w, Sum* sums) {
    for (int c = 0; c < 4; ++c) sums[c] += int64_t(w) * PyrLoad<uint16>(a, c);
  }
};

// The five weights of one axis: column (or row) k takes tap 4 - k at the phase.
template <typename T>
void axisWeights(const T* table, int32 phase, T weights[kTaps]) {
  for (int k = 0; k < kTaps; ++k) weights[k] = table[(kTaps - 1 - k) * kFilterPhases + phase];
}

// Integer kinds: integer row sums weighted by the x table, then by the y
// table. At the 2048 scale the total is scaled by 2^-22; at the 32768 scale
// each row sum is first divided by 32768 (truncating) and the total scaled
// by 2^-15.
template <typename Kind, int32 Scale>
void sampleInteger(const Globals* globals, const PyramidDescriptor* p, int32 level, float x, float y, float* out) {
  static_assert(Scale == 2048 || Scale == 32768);
  if (!p->tileTable) {
    std::fill(out, out + Kind::channels, 0.0f);
    return;
  }
  SamplePoint s = locate(x, y);
  const int32* table = Scale == 2048 ? globals->storage->gaussPyrTable2048 : globals->storage->gaussPyrTable32768;
  int32 wx[kTaps], wy[kTaps];
  axisWeights(table, s.px, wx);
  axisWeights(table, s.py, wy);
  typename Kind::Sum total[Kind::channels] = {};
  auto combine = [&](const auto& window) {
    for (int r = 0; r < kTaps; ++r) {
      typename Kind::Sum row[Kind::channels] = {};
      for (int k = 0; k < kTaps; ++k) Kind::add(window.at(r, k), wx[k], row);
      for (int c = 0; c < Kind::channels; ++c) {
        if constexpr (Scale == 32768) row[c] /= 32768;
        total[c] += wy[r] * row[c];
      }
    }
  };
  // Pixels of the kind's size step by a constant inside a tile.
  if (p->bytesPerPixel == Kind::bytes)
    withWindow<Kind::bytes>(p, level, s, combine);
  else
    withWindow(p, level, s, combine);
  constexpr float kTotalScale = Scale == 2048 ? 1.0f / 4194304.0f : 1.0f / 32768.0f;
  for (int c = 0; c < Kind::channels; ++c) out[c] = float(total[c]) * kTotalScale;
}

// Float colour: float arithmetic throughout with the float table.
void sampleFloat(const Globals* globals, const PyramidDescriptor* p, int32 level, float x, float y, float* out) {
  if (!p->tileTable) {
    std::fill(out, out + 4, 0.0f);
    return;
  }
  SamplePoint s = locate(x, y);
  float wx[kTaps], wy[kTaps];
  axisWeights(globals->storage->gaussPyrTableFloat, s.px, wx);
  axisWeights(globals->storage->gaussPyrTableFloat, s.py, wy);
  withWindow(p, level, s, [&](const auto& window) {
    for (int c = 0; c < 4; ++c) {
      float total = 0.0f;
      for (int r = 0; r < kTaps; ++r) {
        float rowSum = 0.0f;
        for (int k = 0; k < kTaps; ++k) rowSum += wx[k] * PyrLoad<float>(window.at(r, k), c);
        total += wy[r] * rowSum;
      }
      out[c] = total;
    }
  });
}

void spread(const float values[4], float* c1, float* c2, float* c3, float* c4) {
  *c1 = values[0];
  *c2 = values[1];
  *c3 = values[2];
  *c4 = values[3];
}

}  // namespace

float gauss_pyramid_sample1(const Globals* globals, const PyramidDescriptor* p, int32 level, float x, float y) {
  float value = 0.0f;
  sampleInteger<Gray8, 2048>(globals, p, level, x, y, &value);
  return value;
}

void gauss_pyramid_sample4(const Globals* globals, const PyramidDescriptor* p, int32 level, float x, float y,
                           float* c1, float* c2, float* c3, float* c4) {
  float values[4];
  sampleInteger<Color32, 2048>(globals, p, level, x, y, values);
  spread(values, c1, c2, c3, c4);
}

void gauss_pyramid_sample64bit(const Globals* globals, const PyramidDescriptor* p, int32 level, float x, float y,
                               float* c1, float* c2, float* c3, float* c4) {
  float values[4];
  sampleInteger<Color64, 32768>(globals, p, level, x, y, values);
  spread(values, c1, c2, c3, c4);
}

void gauss_pyramid_sample128bit(const Globals* globals, const PyramidDescriptor* p, int32 level, float x, float y,
                                float* c1, float* c2, float* c3, float* c4) {
  float values[4];
  sampleFloat(globals, p, level, x, y, values);
  spread(values, c1, c2, c3, c4);
}
