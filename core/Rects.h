// Rectangle arithmetic on the platform's 16-bit Rect, and the centring of
// the view system's float rectangles (HIRect: origin x, y and size).
//
// Rects are top, left, bottom, right with bottom and right exclusive, except
// QemPtInRect, which counts the right and bottom edges as inside. All
// helpers work in place; those called "null-safe" leave a null rect alone.
// Empty results are not normalised.
#pragma once

#include "platform/mactypes/MacTypes.h"
#include "platform/toolbox/ToolboxTypes.h"

// Sets the four sides (argument order left, top, right, bottom); null-safe.
Rect* QemSetRect(Rect* rect, int16 left, int16 top, int16 right, int16 bottom);
// a = b.
void copyRectBtoA(Rect* a, const Rect* b);
// b = a.
void CopyRectA2B(const Rect* a, Rect* b);
// Moves left and right by dh, top and bottom by dv; null-safe.
void QemOffsetRect(Rect* rect, int16 dh, int16 dv);
// Moves left and top inward by dh and dv, right and bottom likewise; null-safe.
Rect* QemInsetRect(Rect* rect, int16 dh, int16 dv);
// a becomes its side-by-side intersection with b.
void ClipAAgainstB(Rect* a, const Rect* b);
// Moves a, keeping its size, so that it is centred on b (integer halves).
void CenterAonB(Rect* a, const Rect* b);
// Every side = num * side / den in 32-bit arithmetic, truncating; den 0 is 1.
void scaleRect(Rect* rect, int32 num, int32 den);
// True when left >= right or top >= bottom.
bool PIEmptyRect(const Rect* rect);
// True when the point lies inside, right and bottom edges included; false for null.
bool QemPtInRect(Point point, const Rect* rect);

// Moves rect, keeping its size, so that its centre is point:
// origin = (point.x - width / 2, point.y - height / 2); null-safe. Answers
// rect.
HIRect* CenterAonPoint_HIRect(HIRect* rect, HIPoint point);
// Moves a, keeping its size, so that its centre is b's: origin = (b.x +
// b.width / 2 - a.width / 2, likewise y), worked in double precision and
// stored as floats; nothing when either is null. Answers b.
const HIRect* CenterAonB_HIRect(HIRect* a, const HIRect* b);
