/*
 * Wraps the rectangle in a temporary region, because QDFlushPortBuffer takes a region.
 */
#include "core/PortFlush.h"

#include "platform/toolbox/WindowDrawing.h"

void FlushRect(CGrafPtr port, const Rect* rect) {
  RgnHandle region = NewRgn();
  if (!region) return;
  RectRgn(region, rect);
  QDFlushPortBuffer(port, region);
  DisposeRgn(region);
}
