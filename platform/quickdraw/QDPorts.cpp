/*
 * Keeps the current port and draws rectangles into its cairo surface. Painting, framing and
 * erasing all end in drawRect, which does nothing without a port, a surface or a rectangle.
 * PaintRect also reports to the paint recorder when one is set, even with no port to draw on, and
 * regions are painted through it as their bounds.
 */
#include "platform/quickdraw/QDPorts.h"

#include "platform/toolbox/CairoLibrary.h"

namespace {

GrafPtr currentPort = nullptr;
void (*paintRecorder)(const PaintedRect&) = nullptr;
RGBColor recordedColor{};  // the colour a picture records, also without a port
int liveRegions = 0;

// Fills or strokes a rectangle of the current port in its foreground colour
// (or white for erasing).
void drawRect(const Rect* rect, bool fill, bool erase) {
  if (!currentPort || !currentPort->surface || !rect) return;
  cairo_t* cr = Cairo().create(currentPort->surface);
  const RGBColor& c = erase ? RGBColor{65535, 65535, 65535} : currentPort->foreColor;
  Cairo().set_source_rgb(cr, c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0);
  double x = rect->left + currentPort->origin.h, y = rect->top + currentPort->origin.v;
  double w = rect->right - rect->left, h = rect->bottom - rect->top;
  if (fill) {
    Cairo().rectangle(cr, x, y, w, h);
    Cairo().fill(cr);
  } else {
    Cairo().set_line_width(cr, 1);
    // A line is centred on its path, so the half-pixel inset keeps it sharp and inside the
    // rectangle: x = 10 and w = 5 run from 10.5 to 14.5 and cover pixels 10 to 14.
    Cairo().rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
    Cairo().stroke(cr);
  }
  Cairo().destroy(cr);
  Cairo().surface_mark_dirty(currentPort->surface);
}

}  // namespace

void SetPort(GrafPtr port) { currentPort = port; }
void GetPort(GrafPtr* outPort) {
  if (outPort) *outPort = currentPort;
}

void RGBForeColor(const RGBColor* color) {
  if (color) recordedColor = *color;
  if (currentPort && color) currentPort->foreColor = *color;
}

void ForeColor(long colour) {
  // Every value other than whiteColor gives black.
  RGBColor value = colour == whiteColor ? RGBColor{65535, 65535, 65535} : RGBColor{0, 0, 0};
  RGBForeColor(&value);
}

void PaintRect(const Rect* rect) {
  // The rectangle is recorded as given, without the port's origin, so a picture does not depend on
  // where it was drawn.
  if (paintRecorder && rect) paintRecorder(PaintedRect{recordedColor, *rect});
  drawRect(rect, true, false);
}

void SetPaintRecorder(void (*recorder)(const PaintedRect&)) { paintRecorder = recorder; }
void FrameRect(const Rect* rect) { drawRect(rect, false, false); }
void EraseRect(const Rect* rect) { drawRect(rect, true, true); }

void PaintRgn(RgnHandle region) {
  if (region && *region) PaintRect(&(*region)->bounds);
}

RgnHandle NewRgn() {
  ++liveRegions;
  // Two allocations, the record and the pointer to it; DisposeRgn frees both.
  return new MacRegion*(new MacRegion{Rect{0, 0, 0, 0}});
}

void DisposeRgn(RgnHandle region) {
  if (!region) return;
  --liveRegions;
  delete *region;
  delete region;
}

void RectRgn(RgnHandle region, const Rect* rect) {
  if (region && *region && rect) (*region)->bounds = *rect;
}

void SetRectRgn(RgnHandle region, int16 left, int16 top, int16 right, int16 bottom) {
  // Rect's order is top, left, bottom, right, unlike the parameters.
  Rect rect{top, left, bottom, right};
  RectRgn(region, &rect);
}

Rect* GetRegionBounds(RgnHandle region, Rect* outBounds) {
  if (region && *region && outBounds) *outBounds = (*region)->bounds;
  return outBounds;
}

int LiveRegionCount() { return liveRegions; }
