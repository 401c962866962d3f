// Drawing contexts of views: the part of CoreGraphics that the program's
// views draw with, over cairo.
//
// A context draws into a window's canvas in the view's coordinates (origin
// at the view's top-left, y growing downward), clipped to the view. Colours
// are device RGB in 0..1 with an alpha; the global alpha multiplies
// everything drawn. Images drawn with CGContextDrawImage-like calls use the
// platform's convention: upright in a y-up space.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

struct _cairo;
struct _cairo_surface;

void CGContextSaveGState(CGContextRef context);
void CGContextRestoreGState(CGContextRef context);
void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy);
void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetRGBStrokeColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetGrayFillColor(CGContextRef context, CGFloat gray, CGFloat alpha);
void CGContextSetGrayStrokeColor(CGContextRef context, CGFloat gray, CGFloat alpha);
void CGContextSetAlpha(CGContextRef context, CGFloat alpha);
void CGContextSetLineWidth(CGContextRef context, CGFloat width);
void CGContextBeginPath(CGContextRef context);
void CGContextMoveToPoint(CGContextRef context, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef context, CGFloat x, CGFloat y);
void CGContextClosePath(CGContextRef context);
void CGContextFillPath(CGContextRef context);
void CGContextStrokePath(CGContextRef context);
void CGContextFillRect(CGContextRef context, CGRect rect);
void CGContextStrokeRect(CGContextRef context, CGRect rect);
void CGContextStrokeRectWithWidth(CGContextRef context, CGRect rect, CGFloat width);

// Inside the toolkit: a context over a cairo drawing of a canvas, and an
// image painted into a rectangle (scaled to fit, centred; flipped for the
// platform's image convention when asked; darkened for a pressed look).
CGContextRef NewCGContext(_cairo* cr);
void DisposeCGContext(CGContextRef context);
// The cairo drawing a context draws with, for text and the theme's shapes.
_cairo* CGContextCairo(CGContextRef context);
void PaintImageInRect(CGContextRef context, _cairo_surface* image, const CGRect& rect, double alpha, bool flipped,
                      bool darken);
