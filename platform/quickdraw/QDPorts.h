// QuickDraw drawing ports and rectangular regions over the toolkit's
// window canvases.
//
// A port draws into one window's RGBA canvas (a cairo image surface) in the
// window's content coordinates, shifted by the port's origin: while a view
// draws, the toolkit puts the port's origin at the view's top-left corner,
// as the platform does for views. The port record holds everything a
// drawing call needs, so any copy of this code can draw into a port made by
// another (the host draws into the plug-in's port). Regions are
// rectangles, which is all the program's views make.
#pragma once

#include "platform/mactypes/MacTypes.h"

struct _cairo_surface;

struct GrafPort {
  _cairo_surface* surface;  // the window canvas; not owned
  Point origin;             // added to every coordinate drawn
  RGBColor foreColor;
};
using GrafPtr = GrafPort*;
using CGrafPtr = GrafPtr;

struct MacRegion {
  Rect bounds;
};
using RgnHandle = MacRegion**;

void SetPort(GrafPtr port);
void GetPort(GrafPtr* outPort);

void RGBForeColor(const RGBColor* color);
void ForeColor(long colour);  // blackColor 33 or whiteColor 30
constexpr long blackColor = 33;
constexpr long whiteColor = 30;
void PaintRect(const Rect* rect);
void FrameRect(const Rect* rect);
void EraseRect(const Rect* rect);
void PaintRgn(RgnHandle region);

// What a picture records of one PaintRect.
struct PaintedRect {
  RGBColor color;
  Rect rect;
};
// Hears every PaintRect while a picture records (QDPictures.h); null: none.
void SetPaintRecorder(void (*recorder)(const PaintedRect&));

RgnHandle NewRgn();
void DisposeRgn(RgnHandle region);
void RectRgn(RgnHandle region, const Rect* rect);
void SetRectRgn(RgnHandle region, int16 left, int16 top, int16 right, int16 bottom);
Rect* GetRegionBounds(RgnHandle region, Rect* outBounds);
int LiveRegionCount();
