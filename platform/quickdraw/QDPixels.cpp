/*
 * Writes 8-bit samples straight into the memory of the current port's cairo surface. The block is
 * clipped to the canvas beforehand, so the copy loop needs no bounds tests, and the direct access
 * sits between a flush and a mark-dirty call, as cairo requires.
 */
#include "platform/quickdraw/QDPixels.h"

#include <algorithm>

#include "platform/quickdraw/QDPorts.h"
#include "platform/toolbox/CairoLibrary.h"

void CopyEightBitPixelsToPort(const EightBitPixels& pixels, int32 top, int32 left) {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (!port || !port->surface || !pixels.base || pixels.width <= 0 || pixels.height <= 0) return;
  cairo_surface_t* surface = port->surface;
  Cairo().surface_flush(surface);
  uint8_t* canvas = Cairo().image_surface_get_data(surface);
  int32 stride = Cairo().image_surface_get_stride(surface);
  int32 canvasWidth = Cairo().image_surface_get_width(surface), canvasHeight = Cairo().image_surface_get_height(surface);
  if (!canvas) return;
  top += port->origin.v;
  left += port->origin.h;
  // Rows are counted in the source: top = -3 gives firstRow 3, which lands on canvas row 0. A
  // block wholly outside leaves an empty range.
  int32 firstRow = std::max(0, -top), lastRow = std::min(pixels.height, canvasHeight - top);
  int32 firstColumn = std::max(0, -left), lastColumn = std::min(pixels.width, canvasWidth - left);
  for (int32 y = firstRow; y < lastRow; ++y) {
    const uint8_t* source = pixels.base + int64_t(y) * pixels.rowBytes;
    auto* target = reinterpret_cast<uint32_t*>(canvas + int64_t(top + y) * stride) + left;
    for (int32 x = firstColumn; x < lastColumn; ++x) {
      const uint8_t* p = source + int64_t(x) * pixels.colBytes;
      uint32_t red = p[0], green = pixels.grey ? red : p[pixels.planeBytes], blue = pixels.grey ? red : p[2 * pixels.planeBytes];
      // At full alpha, premultiplied and plain colour values are the same.
      target[x] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
  }
  Cairo().surface_mark_dirty(surface);
}
