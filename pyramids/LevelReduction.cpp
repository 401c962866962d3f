#include "pyramids/LevelReduction.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "pyramids/PixelAccess.h"
#include "pyramids/PixelBlock.h"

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

// One pixel of level L+1 through the 32-tap kernel, tap by tap in reading
// order (rows top to bottom, columns left to right), so float rounding is
// the same wherever the pixel lies.
template <typename K>
void reducePixel(const PyramidDescriptor* p, int32 level, int32 x, int32 y, uint8* target) {
  auto clampColumn = [p, level](int32 column) { return std::clamp(column, 0, p->levelMaxX[level]); };
  auto clampRow = [p, level](int32 row) { return std::clamp(row, 0, p->levelMaxY[level]); };
  WithPixelBlock<kKernelSide>(p, level, 2 * x - 2, 2 * y - 2, clampColumn, clampRow, [&](const auto& block) {
    for (int c = 0; c < K::channels; ++c) {
      typename K::Sum sum = 0;
      for (int r = 0; r < kKernelSide; ++r)
        for (int k = 0; k < kKernelSide; ++k)
          if (kKernel[r][k] != 0) sum += typename K::Sum(kKernel[r][k]) * K::read(block.at(r, k), c);
      K::write(target, c, sum);
    }
  });
}

// The kernel is the outer product of (1, 16, 64, 64, 16, 1) / 4 with itself
// less its four corners (1/16 each), so integer sums can be formed
// separably and exactly: 16 x sum = rows of weighted row sums - corners.
constexpr int32 kSeparableWeights[kKernelSide] = {1, 16, 64, 64, 16, 1};

// Integer kinds, row by row: each source row is read once into a padded
// line (its edge pixels repeated, as clamped taps would read them) and
// filtered across with the separable weights; the filtered rows are kept
// in a small ring, since neighbouring output rows share four of their six
// source rows, and combined down. Integer arithmetic makes this exactly the
// tap-by-tap sum.
template <typename K>
class IntegerRowReducer {
 public:
  IntegerRowReducer(const PyramidDescriptor* p, int32 level, const Rect& rect)
      : p_(p), level_(level), rect_(rect), width_(size_t(rect.right - rect.left)),
        line_(size_t(kPad + p->levelWidth[level] + kRightPad) * K::channels),
        ring_(kRingRows * kPlanesPerRow * width_ * K::channels) {
    std::fill(std::begin(ringRow_), std::end(ringRow_), -1);
  }

  void run() {
    for (int32 y = rect_.top; y < rect_.bottom; ++y) {
      const Sum* rows[kKernelSide];
      for (int r = 0; r < kKernelSide; ++r) rows[r] = filteredRow(std::clamp(2 * y - 2 + r, 0, p_->levelMaxY[level_]));
      writeRow(y, rows);
    }
  }

 private:
  using Sum = typename K::Sum;
  // Taps reach two pixels left of 2x and three right; a level that was
  // evened up reaches up to five pixels past the source's last column.
  static constexpr int32 kPad = 2;
  static constexpr int32 kRightPad = 6;
  static constexpr int kRingRows = 8;
  // Per filtered row: the weighted sums, then the block's left and right
  // taps (the kernel's corners when the row is the block's first or last).
  static constexpr int kPlanesPerRow = 3;

  // One source row into line_, channels interleaved, padded by repeated edges.
  void loadLine(int32 row) {
    const int32 width = p_->levelWidth[level_];
    const int32 first = p_->firstTile[level_] + (row >> kPyrTileShift) * p_->tilesAcross[level_];
    for (int32 t = 0; t < p_->tilesAcross[level_]; ++t) {
      const PyrTile& tile = p_->tileTable[first + t];
      const uint8* pixels = static_cast<const uint8*>(tile.data) +
                            std::ptrdiff_t(row & kPyrTileMask) * tile.width * p_->bytesPerPixel;
      Sum* out = &line_[size_t(kPad + tile.left) * K::channels];
      for (int32 i = 0; i < tile.width; ++i, pixels += p_->bytesPerPixel)
        for (int c = 0; c < K::channels; ++c) *out++ = K::read(pixels, c);
    }
    for (int32 i = 0; i < kPad; ++i) std::copy_n(&line_[kPad * K::channels], K::channels, &line_[i * K::channels]);
    for (int32 i = 0; i < kRightPad; ++i)
      std::copy_n(&line_[(kPad + width - 1) * K::channels], K::channels, &line_[(kPad + width + i) * K::channels]);
  }

  // The filtered source row, from the ring or made now.
  const Sum* filteredRow(int32 row) {
    int slot = row % kRingRows;
    Sum* plane = &ring_[size_t(slot) * kPlanesPerRow * width_ * K::channels];
    if (ringRow_[slot] == row) return plane;
    ringRow_[slot] = row;
    loadLine(row);
    const size_t stride = width_ * K::channels;
    for (int32 x = rect_.left; x < rect_.right; ++x) {
      const Sum* taps = &line_[size_t(2 * x - 2 + kPad) * K::channels];
      size_t at = size_t(x - rect_.left) * K::channels;
      for (int c = 0; c < K::channels; ++c) {
        Sum sum = 0;
        for (int k = 0; k < kKernelSide; ++k) sum += kSeparableWeights[k] * taps[k * K::channels + c];
        plane[at + c] = sum;
        plane[stride + at + c] = taps[c];
        plane[2 * stride + at + c] = taps[(kKernelSide - 1) * K::channels + c];
      }
    }
    return plane;
  }

  void writeRow(int32 y, const Sum* const rows[kKernelSide]) {
    const size_t stride = width_ * K::channels;
    for (int32 x = rect_.left; x < rect_.right; ++x) {
      uint8* target = PyrPixelAddress(p_, x, y, level_ + 1);
      size_t at = size_t(x - rect_.left) * K::channels;
      for (int c = 0; c < K::channels; ++c) {
        Sum total = 0;
        for (int r = 0; r < kKernelSide; ++r) total += kSeparableWeights[r] * rows[r][at + c];
        total -= rows[0][stride + at + c] + rows[0][2 * stride + at + c];
        total -= rows[kKernelSide - 1][stride + at + c] + rows[kKernelSide - 1][2 * stride + at + c];
        K::write(target, c, total / 16);
      }
    }
  }

  const PyramidDescriptor* p_;
  int32 level_;
  Rect rect_;
  size_t width_;
  std::vector<Sum> line_;
  std::vector<Sum> ring_;
  int32 ringRow_[kRingRows];
};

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

// The integer kinds' row-by-row reduction; false for the other kinds.
bool reduceIntegerRows(const PyramidDescriptor* p, int32 level, const Rect& rect) {
  if (p->bytesPerPixel == 1) return IntegerRowReducer<Gray8Channels>(p, level, rect).run(), true;
  switch (p->pyrkind) {
    case kPyrGray16bit: return IntegerRowReducer<Gray16Channels>(p, level, rect).run(), true;
    case kPyrColor32bit: return IntegerRowReducer<Color32Channels>(p, level, rect).run(), true;
    case kPyrColor64bit: return IntegerRowReducer<Color64Channels>(p, level, rect).run(), true;
    default: return false;
  }
}

using PixelReducer = void (*)(const PyramidDescriptor*, int32, int32, int32, uint8*);

PixelReducer reducerFor(const PyramidDescriptor* p) {
  switch (p->pyrkind) {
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
  if (!p->tileTable || rect->right <= rect->left || rect->bottom <= rect->top) return;
  if (reduceIntegerRows(p, level, *rect)) return;
  PixelReducer reduce = reducerFor(p);
  if (!reduce) return;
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
