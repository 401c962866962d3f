/*
 * Moves, clips, scales and tests rectangles, with results written into the caller's rectangle. The
 * 16-bit helpers calculate in int and narrow afterwards, so a side beyond -32768..32767 is not
 * kept; the HIRect helpers work in floating point.
 */
#include "core/Rects.h"

#include <algorithm>

Rect* QemSetRect(Rect* rect, int16 left, int16 top, int16 right, int16 bottom) {
  // Rect stores top before left, unlike the argument order.
  if (rect) *rect = Rect{top, left, bottom, right};
  return rect;
}

void copyRectBtoA(Rect* a, const Rect* b) { *a = *b; }

void CopyRectA2B(const Rect* a, Rect* b) { *b = *a; }

void QemOffsetRect(Rect* rect, int16 dh, int16 dv) {
  if (!rect) return;
  rect->left = int16(rect->left + dh);
  rect->right = int16(rect->right + dh);
  rect->top = int16(rect->top + dv);
  rect->bottom = int16(rect->bottom + dv);
}

Rect* QemInsetRect(Rect* rect, int16 dh, int16 dv) {
  if (!rect) return rect;
  rect->left = int16(rect->left + dh);
  rect->right = int16(rect->right - dh);
  rect->top = int16(rect->top + dv);
  rect->bottom = int16(rect->bottom - dv);
  return rect;
}

void ClipAAgainstB(Rect* a, const Rect* b) {
  a->top = std::max(a->top, b->top);
  a->left = std::max(a->left, b->left);
  a->bottom = std::min(a->bottom, b->bottom);
  a->right = std::min(a->right, b->right);
}

void CenterAonB(Rect* a, const Rect* b) {
  int32 width = a->right - a->left;
  int32 height = a->bottom - a->top;
  // Each half truncates separately: width 5 centred on 0..10 gives 5 - 2 = 3, so it spans 3..8.
  int32 left = (b->left + b->right) / 2 - width / 2;
  int32 top = (b->top + b->bottom) / 2 - height / 2;
  *a = Rect{int16(top), int16(left), int16(top + height), int16(left + width)};
}

void scaleRect(Rect* rect, int32 num, int32 den) {
  if (den == 0) den = 1;
  // Multiplying first keeps precision: side 7 by 3/2 gives 21 / 2 = 10, where dividing first would
  // give 9. The product num * side must fit in int32.
  auto scale = [num, den](int16 side) { return int16(num * side / den); };
  *rect = Rect{scale(rect->top), scale(rect->left), scale(rect->bottom), scale(rect->right)};
}

bool PIEmptyRect(const Rect* rect) { return rect->left >= rect->right || rect->top >= rect->bottom; }

bool QemPtInRect(Point point, const Rect* rect) {
  if (!rect) return false;
  return rect->left <= point.h && point.h <= rect->right && rect->top <= point.v &&
         point.v <= rect->bottom;
}

HIRect* CenterAonPoint_HIRect(HIRect* rect, HIPoint point) {
  if (rect) rect->origin = HIPoint{point.x - rect->size.width / 2, point.y - rect->size.height / 2};
  return rect;
}

const HIRect* CenterAonB_HIRect(HIRect* a, const HIRect* b) {
  // The answer is b, not the moved rectangle, and is null when b is.
  if (!a || !b) return b;
  a->origin.x = float(double(b->origin.x) + double(b->size.width) / 2 - double(a->size.width) / 2);
  a->origin.y = float(double(b->origin.y) + double(b->size.height) / 2 - double(a->size.height) / 2);
  return b;
}
