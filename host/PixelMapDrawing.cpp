/*
 * Checks a pixel map's mode, bounds and strides, then hands the port a view of the source
 * rectangle without copying the pixels itself.
 */
#include "host/PixelMapDrawing.h"

#include "platform/quickdraw/QDPixels.h"

namespace {

// Refuses inverted rectangles too, but accepts empty ones, whose edges are equal.
bool inside(const VRect& inner, const VRect& outer) {
  return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
         inner.right <= outer.right && inner.top <= inner.bottom && inner.left <= inner.right;
}

}  // namespace

OSErr DrawPixelMap(const PSPixelMap& map, const VRect& source, int32 dstRow, int32 dstCol) {
  bool grey = map.imageMode == plugInModeGrayScale;
  if (!grey && map.imageMode != plugInModeRGBColor) return paramErr;
  int32 samples = grey ? 1 : 3;
  // The row check is done in 64 bits so that wide bounds cannot overflow it.
  if (!map.baseAddr || !inside(source, map.bounds) || map.planeBytes < 1 || map.colBytes < samples * map.planeBytes ||
      int64_t(map.rowBytes) < int64_t(map.colBytes) * (int64_t(map.bounds.right) - map.bounds.left))
    return paramErr;
  // Bounds need not start at zero: with bounds at (10, 20), source at (12, 25), rowBytes 300 and
  // colBytes 3, the offset is 2 * 300 + 5 * 3 = 615.
  const auto* base = static_cast<const uint8_t*>(map.baseAddr) +
                     (int64_t(source.top) - map.bounds.top) * map.rowBytes +
                     (int64_t(source.left) - map.bounds.left) * map.colBytes;
  EightBitPixels pixels{base, map.rowBytes, map.colBytes, map.planeBytes, source.right - source.left,
                        source.bottom - source.top, grey};
  CopyEightBitPixelsToPort(pixels, dstRow, dstCol);
  return noErr;
}
