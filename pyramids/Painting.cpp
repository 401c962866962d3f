/*
 * Copies, scales and fills pyramid images, working on one level at a time; the operations that
 * replace level 0 as a whole then have paint_mipmap_of_pyramid derive the smaller levels from it.
 * CopyOrScalePyrToPyr chooses between a pixel copy through unit colours and filtered resampling,
 * in which levelOfDetail picks the source level and channelByte turns samples into bytes.
 * Resampling reads the source's smaller levels, so they must be up to date beforehand. The raw
 * grey load and the 32-bit fill write straight into the tiles, while the other paths go pixel by
 * pixel.
 */
#include "pyramids/Painting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "pyramids/LevelReduction.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "pyramids/UnitSamplers.h"

namespace {

constexpr float kIntLimit = 2147483520.0f;  // largest float below 2^31

// trunc(value), defined for every float (NaN gives 0).
int32 truncated(float value) { return std::isnan(value) ? 0 : int32(std::clamp(value, -kIntLimit, kIntLimit)); }

// One sampled channel of the source's kind as a byte.
int32 channelByte(int32 sourceKind, float c) {
  switch (sourceKind) {
    case kPyrColor64bit: {
      int32 t = truncated(c);
      if (t < 0) return 0;
      t = std::min(t, 32768);
      // Adding one before the shift lets 127 give 1 and 16384 give 128. From 32767 up the shift
      // would give 256, one more than a byte holds, hence the separate case.
      return t + 1 >= 32768 ? 255 : (t + 1) >> 7;
    }
    case kPyrColor128bit: return make8from32f(c);
    default: return std::clamp(truncated(c), 0, 255);
  }
}

// The level of detail from the widths alone.
void levelOfDetail(const PyramidDescriptor* source, const Rect* sourceRect, const Rect* targetRect, double bias,
                   int32* level, float* fraction) {
  // Heights play no part. A source 400 wide going into 100 has ratio 4 and log2 2; with bias 0.5
  // that leaves 1.5, so level 1 and fraction 0.5.
  float ratio = float(sourceRect->right - sourceRect->left) / float(targetRect->right - targetRect->left);
  double d = std::log2(double(ratio)) - bias;
  // Enlarging makes the logarithm negative and stays on level 0. The negated test also catches
  // NaN, which 0 / 0 from two empty widths would give.
  if (!(d > 0.0)) d = 0.0;
  // At the cap the fraction comes out as 0, and an infinite ratio from an empty target ends here
  // too.
  d = std::min(d, double(source->lastLevel));
  *level = int32(d);
  *fraction = float(d - *level);
}

// Grey bytes into level 0, a tile row at a time; the part of the bytes that
// falls outside the level is left out, as the pixel writer would.
void copyGreyRowsIntoTiles(const uint8* bytes, PyramidDescriptor* p, int32 width, int32 height) {
  for (int32 index = p->firstTile[0]; index <= p->lastTile[0]; ++index) {
    const PyrTile& tile = p->tileTable[index];
    // With width 100, a tile 64 wide starting at column 64 takes 36 columns; a tile starting at or
    // beyond the width takes none.
    int32 columns = std::clamp(width - tile.left, 0, tile.width);
    for (int32 row = 0; row < tile.height && tile.top + row < height; ++row)
      std::memcpy(static_cast<uint8*>(tile.data) + std::ptrdiff_t(row) * tile.width,
                  bytes + size_t(tile.top + row) * size_t(width) + size_t(tile.left), size_t(columns));
  }
}

}  // namespace

void CopyLevelToLevelSlowly(const PyramidDescriptor* source, PyramidDescriptor* target, int32 sourceLevel,
                            int32 targetLevel) {
  if (source->pyrkind != target->pyrkind) return;
  int32 width = std::min(source->levelWidth[sourceLevel], target->levelWidth[targetLevel]);
  int32 height = std::min(source->levelHeight[sourceLevel], target->levelHeight[targetLevel]);
  for (int32 y = 0; y < height; ++y)
    for (int32 x = 0; x < width; ++x) {
      float colour[4];
      get_unitary_color(x, y, source, sourceLevel, colour);
      set_unitary_color(x, y, target, targetLevel, colour);
    }
}

// The sample position comes from the target pixel alone; sourceRect contributes only its width,
// through the level of detail. The target's kind is not checked, yet four packed bytes are written
// per pixel, so the caller must pass a kPyrColor32bit target.
void ScalePyrNicely_TargetAlways4(const PyramidDescriptor* source, PyramidDescriptor* target, const Rect* sourceRect,
                                  const Rect* targetRect, double bias, const Globals* globals) {
  if (!source || !target || !globals) return;
  int32 level = 0;
  float fraction = 0.0f;
  levelOfDetail(source, sourceRect, targetRect, bias, &level, &fraction);
  int32 width = targetRect->right - targetRect->left;
  int32 height = targetRect->bottom - targetRect->top;
  for (int32 i = 0; i < height; ++i)
    for (int32 j = 0; j < width; ++j) {
      float u, v, c[4];
      IntegerScanToUnitary2(j, i, &u, &v, float(width), float(height));
      blurred_unit_gauss_pyramid_sampleColorcall(globals, source, level, fraction, u, v, &c[0], &c[1], &c[2], &c[3]);
      // The sampled fourth channel is dropped and alpha set opaque. Parts of targetRect outside
      // level 0 are ignored by the writer.
      set_pyramid_sample_point4(targetRect->left + j, targetRect->top + i, target, 0, channelByte(source->pyrkind, c[0]),
                                channelByte(source->pyrkind, c[1]), channelByte(source->pyrkind, c[2]), 255);
    }
  paint_mipmap_of_pyramid(target);
}

void CopyOrScalePyrToPyr(const PyramidDescriptor* source, PyramidDescriptor* target) {
  if (PyramidsAreSimilarSizeAtLevel0(source, target)) {
    // A source without tiles reads as 0, so copying from it would blank a colour target instead of
    // leaving it alone.
    if (source->tileTable && target->tileTable) CopyLevelToLevelSlowly(source, target, 0, 0);
    paint_mipmap_of_pyramid(target);
    return;
  }
  Rect sourceRect{0, 0, int16(source->levelHeight[0]), int16(source->levelWidth[0])};
  Rect targetRect{0, 0, int16(target->levelHeight[0]), int16(target->levelWidth[0])};
  // The bias keeps the result sharper than the plain width ratio would: halving the width gives 1
  // - 0.5, so level 0 with fraction 0.5.
  ScalePyrNicely_TargetAlways4(source, target, &sourceRect, &targetRect, 0.5, source->globals);
}

void PaintLevelSolidColor(PyramidDescriptor* pyramid, int32 level, int32 c1, int32 c2, int32 c3, int32 c4) {
  if (!pyramid->tileTable) return;
  if (pyramid->pyrkind == kPyrColor32bit) {
    uint32 word = PackColor32(c1, c2, c3, c4);
    // lastTile is inclusive. A tile's rows follow each other without gaps, so one fill covers it.
    for (int32 index = pyramid->firstTile[level]; index <= pyramid->lastTile[level]; ++index) {
      auto* pixels = static_cast<uint32*>(pyramid->tileTable[index].data);
      std::fill(pixels, pixels + PixelsInTile(pyramid, index), word);
    }
    return;
  }
  // The values are stored in the kind's own form, so kPyrColor128bit expects the raw bits of
  // floats here.
  for (int32 y = 0; y < pyramid->levelHeight[level]; ++y)
    for (int32 x = 0; x < pyramid->levelWidth[level]; ++x)
      set_pyramid_sample_pointColor(x, y, pyramid, level, c1, c2, c3, c4);
}

void Copy1ToAlpha4(const PyramidDescriptor* grey, PyramidDescriptor* colour, int32 level) {
  if (grey->pyrkind != kPyrGray8bit || colour->pyrkind != kPyrColor32bit) return;
  if (!grey->tileTable || !colour->tileTable) return;
  // A level that one of the pyramids lacks falls back to the smaller last level: asking for 5
  // where the last levels are 3 and 6 uses 3. This keeps the unchecked addressing below inside
  // both level tables.
  level = std::min({level, grey->lastLevel, colour->lastLevel});
  int32 width = std::min(grey->levelWidth[level], colour->levelWidth[level]);
  int32 height = std::min(grey->levelHeight[level], colour->levelHeight[level]);
  for (int32 y = 0; y < height; ++y)
    for (int32 x = 0; x < width; ++x) {
      uint8* pixel = PyrPixelAddress(colour, x, y, level);
      // Alpha is the low byte of the packed word: 0x102030FF with grey 0x40 becomes 0x10203040.
      uint32 word = (PyrLoad<uint32>(pixel) & 0xFFFFFF00u) | uint32(*PyrPixelAddress(grey, x, y, level));
      PyrStore<uint32>(pixel, 0, word);
    }
}

void CopyRawToPyramid(const uint8* bytes, PyramidDescriptor* pyramid, int32 width, int32 height) {
  if (!bytes || !pyramid) return;
  if (pyramid->pyrkind == kPyrGray8bit && pyramid->tileTable) {
    copyGreyRowsIntoTiles(bytes, pyramid, width, height);
  } else if (pyramid->pyrkind == kPyrColor32bit) {
    for (int32 y = 0; y < height; ++y)
      for (int32 x = 0; x < width; ++x) {
        // Bytes are packed without row padding: at width 10, pixel (3, 2) has k = 23 and its
        // colour in bytes 69 to 71.
        size_t k = size_t(y) * size_t(width) + size_t(x);
        set_pyramid_sample_point4(x, y, pyramid, 0, bytes[3 * k], bytes[3 * k + 1], bytes[3 * k + 2], 255);
      }
  }
  paint_mipmap_of_pyramid(pyramid);
}
