#include "pyramids/LevelReduction.h"

#include <algorithm>
#include <cmath>

#include "pyramids/PixelAccess.h"

namespace {

constexpr int kKernelSide = 6;
// Rows 2y-2..2y+3 by columns 2x-2..2x+3.
constexpr int32 kKernel[kKernelSide][kKernelSide] = {
    {0, 1, 4, 4, 1, 0},       {1, 16, 64, 64, 16, 1}, {4, 64, 256, 256, 64, 4},
    {4, 64, 256, 256, 64, 4}, {1, 16, 64, 64, 16, 1}, {0, 1, 4, 4, 1, 0},
};
constexpr float kIntegerScale = 1.0f / 1630.0f;
constexpr float kFloatScale = 1.0f / 1640.0f;
constexpr float kFloatCeiling = 65535.0f;

// Per-kind channel access: Sum is the type the taps are summed in.
struct Gray8Channels {
  using Sum = int32;
  static constexpr int channels = 1;
  static Sum read(const uint8* a, int) { return *a; }
  static void write(uint8* a, int, Sum sum) { *a = uint8(std::min<int32>(int32(float(sum) * kIntegerScale), 255)); }
};
struct Gray16Channels {
  using Sum = int32;
  static constexpr int channels = 1;
  static Sum read(const uint8* a, int) { return PyrLoad<uint16>(a); }
  static void write(uint8* a, int, Sum sum) {
    PyrStore<uint16>(a, 0, uint16(std::clamp<int32>(int32(float(sum) * kIntegerScale), 0, 32768)));
  }
};
struct Color32Channels {
  using Sum = int32;
  static constexpr int channels = 4;
  static Sum read(const uint8* a, int c) { return int32((PyrLoad<uint32>(a) >> (24 - 8 * c)) & 0xFF); }
  static void write(uint8* a, int c, Sum sum) {
    uint32 byte = uint32(std::min<int32>(int32(float(sum) * kIntegerScale), 255));
    uint32 shift = uint32(24 - 8 * c);
    PyrStore<uint32>(a, 0, (PyrLoad<uint32>(a) & ~(0xFFu << shift)) | (byte << shift));
  }
};
struct Color64Channels {
  using Sum = int32;
  static constexpr int channels = 4;
  static Sum read(const uint8* a, int c) { return PyrLoad<uint16>(a, c); }
  static void write(uint8* a, int c, Sum sum) {
    PyrStore<uint16>(a, c, uint16(std::min<int32>(int32(float(sum) * kIntegerScale), 32768)));
  }
};
template <int Channels>
struct FloatChannels {
  using Sum = float;
  static constexpr int channels = Channels;
  static Sum read(const uint8* a, int c) { return PyrLoad<float>(a, c); }
  static void write(uint8* a, int c, Sum sum) {
    float value = sum * kFloatScale;
    PyrStore<float>(a, c, std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, kFloatCeiling));
  }
};

// One pixel of level L+1 through the 32-tap kernel.
template <typename K>
void reducePixel(const PyramidDescriptor* p, int32 level, int32 x, int32 y, uint8* target) {
  for (int c = 0; c < K::channels; ++c) {
    typename K::Sum sum = 0;
    for (int r = 0; r < kKernelSide; ++r) {
      int32 row = std::clamp(2 * y - 2 + r, 0, p->levelMaxY[level]);
      for (int k = 0; k < kKernelSide; ++k) {
        if (kKernel[r][k] == 0) continue;
        int32 column = std::clamp(2 * x - 2 + k, 0, p->levelMaxX[level]);
        sum += typename K::Sum(kKernel[r][k]) * K::read(PyrPixelAddress(p, column, row, level), c);
      }
    }
    K::write(target, c, sum);
  }
}

// One pixel of slopes through the 2 x 2 box: ch1 and ch2 halved, ch3 quartered.
void reduceSlopes(const PyramidDescriptor* p, int32 level, int32 x, int32 y, uint8* target) {
  constexpr int32 kDivisors[3] = {2, 2, 4};
  for (int c = 0; c < 3; ++c) {
    int32 sum = 0;
    for (int32 dy = 0; dy < 2; ++dy)
      for (int32 dx = 0; dx < 2; ++dx) {
        int32 column = std::min(2 * x + dx, p->levelMaxX[level]);
        int32 row = std::min(2 * y + dy, p->levelMaxY[level]);
        sum += PyrLoad<int16>(PyrPixelAddress(p, column, row, level), c);
      }
    PyrStore<int16>(target, c, int16(std::clamp(sum / kDivisors[c], -32767, 32767)));
  }
}

using PixelReducer = void (*)(const PyramidDescriptor*, int32, int32, int32, uint8*);

PixelReducer reducerFor(const PyramidDescriptor* p) {
  if (p->bytesPerPixel == 1) return reducePixel<Gray8Channels>;
  switch (p->pyrkind) {
    case kPyrGray16bit: return reducePixel<Gray16Channels>;
    case kPyrColor32bit: return reducePixel<Color32Channels>;
    case kPyrColor64bit: return reducePixel<Color64Channels>;
    case kPyrGray32bitFloat: return reducePixel<FloatChannels<1>>;
    case kPyrColor128bit: return reducePixel<FloatChannels<4>>;
    case kPyrSlopes48bit: return reduceSlopes;
    default: return nullptr;  // kPyrGray16bitUnit keeps its smaller levels
  }
}

}  // namespace

void UpdateNextSmallerLevel_core(PyramidDescriptor* p, int32 level, Rect* rect) {
  if (level + 1 > p->lastLevel) return;
  int32 next = level + 1;
  rect->left = std::max<int16>(rect->left, 0);
  rect->top = std::max<int16>(rect->top, 0);
  rect->right = int16(std::min<int32>(rect->right, p->levelWidth[next]));
  rect->bottom = int16(std::min<int32>(rect->bottom, p->levelHeight[next]));
  PixelReducer reduce = reducerFor(p);
  if (!reduce || !p->tileTable) return;
  for (int32 y = rect->top; y < rect->bottom; ++y)
    for (int32 x = rect->left; x < rect->right; ++x) reduce(p, level, x, y, PyrPixelAddress(p, x, y, next));
}

PyramidDescriptor* paint_mipmap_of_pyramid(PyramidDescriptor* pyramid) {
  for (int32 level = 0; level < pyramid->lastLevel; ++level) {
    Rect whole{0, 0, int16(pyramid->levelHeight[level + 1]), int16(pyramid->levelWidth[level + 1])};
    UpdateNextSmallerLevel_core(pyramid, level, &whole);
  }
  return pyramid;
}
