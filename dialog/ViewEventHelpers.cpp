/*
 * Connects event parameters to view geometry for views run by plain event handlers: the hit test
 * reads the mouse point from the event, compares it with the view's bounds and writes the part
 * code back into the same event.
 */
#include "dialog/ViewEventHelpers.h"

#include "platform/toolbox/Controls.h"

Rect TruncatedViewBounds(HIViewRef view) {
  HIRect b{};
  HIViewGetBounds(view, &b);
  // Rect lists top, left, bottom, right, so each y value comes before its x.
  return Rect{int16(b.origin.y), int16(b.origin.x), int16(b.origin.y + b.size.height),
              int16(b.origin.x + b.size.width)};
}

bool PointInViewBounds(HIViewRef view, HIPoint point) {
  HIRect b{};
  HIViewGetBounds(view, &b);
  return point.x >= b.origin.x && point.y >= b.origin.y && point.x < b.origin.x + b.size.width &&
         point.y < b.origin.y + b.size.height;
}

OSStatus AnswerViewHitTest(EventRef event, HIViewRef view) {
  HIPoint point{0, 0};
  GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof point, nullptr, &point);
  ControlPartCode part = PointInViewBounds(view, point) ? kControlButtonPart : kControlNoPart;
  return SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
}

CGContextRef DrawingContextOf(EventRef event) {
  CGContextRef context = nullptr;
  // A non-zero status means that no context was obtained, so callers must check for null before
  // drawing.
  if (GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof context, nullptr, &context))
    return nullptr;
  return context;
}
