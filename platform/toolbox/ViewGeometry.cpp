// Geometry of views: frames, bounds, point conversion and redraw requests;
// keyboard focus and simulated clicks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

namespace {

// Computes where views are and who has the keyboard. A frame is stored relative to the parent, and
// window or global positions are summed on demand along the parent links, so moving a view carries
// its subviews without touching their frames. HIViewSetFrame stores a frame, requests a redraw and
// tells the view, but leaves the subviews alone; after a resize LayOutSubviews fits them, given
// the old size. Focus is one view per window: a view must agree to take it, but cannot refuse to
// lose it.
int16 toShort(CGFloat value) { return int16(std::lround(value)); }

HIPoint windowOrigin(WindowRef window) { return {window->bounds.origin.x, window->bounds.origin.y}; }

// Call it after the new frame is stored: the current bounds are read from the view, and only the
// old ones are passed in. The attributes are always 0, so a handler has to compare the two
// rectangles to tell a move from a resize.
void tellBoundsChanged(ControlRef view, const HIRect& previous) {
  EventRef event = MakeEvent(kEventClassControl, kEventControlBoundsChanged);
  SetParam(event, kEventParamAttributes, typeUInt32, UInt32(0));
  SetParam(event, kEventParamOriginalBounds, typeHIRect, previous);
  SetParam(event, kEventParamCurrentBounds, typeHIRect, view->frame);
  SendEventToEventTarget(event, &view->target);
  ReleaseEvent(event);
}

// Asks a view to take or give up the focus; answers the part it took.
ControlPartCode askFocus(ControlRef view, ControlPartCode part) {
  // Edit texts get no event: they accept any part but kControlFocusNoPart, and always answer the
  // text part.
  if (view->kind == ViewKind::editText) return part == kControlFocusNoPart ? 0 : kControlEditTextPart;
  EventRef event = MakeEvent(kEventClassControl, kEventControlSetFocusPart);
  SetParam(event, kEventParamControlPart, typeControlPartCode, part);
  SetParam(event, kEventParamControlFocusEverything, typeBoolean, Boolean(false));
  // Stays 0, a refusal, unless a handler returns noErr. The event already holds the requested
  // part, so a handler that accepts without changing it takes that part.
  ControlPartCode taken = 0;
  if (SendEventToEventTarget(event, &view->target) == noErr)
    GetParam(event, kEventParamControlPart, typeControlPartCode, &taken);
  ReleaseEvent(event);
  return taken;
}

// One side of a frame after its parent's side grew by delta: a view bound
// to both ends grows, one bound to the far end alone moves.
void followParent(CGFloat* origin, CGFloat* size, CGFloat delta, bool nearBound, bool farBound) {
  // With delta 20, a size of 100 bound at both ends becomes 120, while an origin of 10 bound at
  // the far end alone becomes 30. Shrinking stops at 0: size 30 with delta -50 gives 0, not -20.
  if (farBound && nearBound) *size = std::max<CGFloat>(0, *size + delta);
  else if (farBound) *origin += delta;
}

}  // namespace

// The view must already have its new frame, since the growth is its present size less previous. A
// view that only moved has no growth and returns at once.
void LayOutSubviews(ControlRef view, HISize previous) {
  CGFloat dw = view->frame.size.width - previous.width, dh = view->frame.size.height - previous.height;
  if (dw == 0 && dh == 0) return;
  // Runs over a copy because HIViewSetFrame sends events, and a handler that changed the child
  // list would otherwise upset the loop.
  for (ControlRef child : std::vector<ControlRef>(view->children)) {
    HIRect frame = child->frame;
    followParent(&frame.origin.x, &frame.size.width, dw, child->bindings & kViewBindLeft,
                 child->bindings & kViewBindRight);
    followParent(&frame.origin.y, &frame.size.height, dh, child->bindings & kViewBindTop,
                 child->bindings & kViewBindBottom);
    // A child whose frame stays the same gets no event, and its own subviews need no layout
    // because its size is unchanged.
    if (frame.origin.x == child->frame.origin.x && frame.origin.y == child->frame.origin.y &&
        frame.size.width == child->frame.size.width && frame.size.height == child->frame.size.height)
      continue;
    // Taken before HIViewSetFrame overwrites the frame, as the next level needs the old size.
    HISize before = child->frame.size;
    HIViewSetFrame(child, &frame);
    LayOutSubviews(child, before);
  }
}

// Adds the view's own origin and those of all its ancestors: a button at (5, 10) in a group at
// (20, 30) under a root at (0, 0) lies at (25, 40).
HIPoint ViewOriginInWindow(ControlRef view) {
  HIPoint origin{0, 0};
  for (; view; view = view->parent) {
    origin.x += view->frame.origin.x;
    origin.y += view->frame.origin.y;
  }
  return origin;
}

// Rounds the edges, not the size, so views that share an edge still share it in whole pixels. Left
// 10.4 and width 20.4 give 10 and 31, a width of 21. For a view that is not live the rectangle is
// left as it was.
Rect* GetControlBounds(ControlRef control, Rect* outBounds) {
  if (!ViewIsLive(control) || !outBounds) return outBounds;
  const HIRect& f = control->frame;
  *outBounds = Rect{toShort(f.origin.y), toShort(f.origin.x), toShort(f.origin.y + f.size.height),
                    toShort(f.origin.x + f.size.width)};
  return outBounds;
}

void SetControlBounds(ControlRef control, const Rect* bounds) {
  if (!bounds) return;
  HIRect frame{{CGFloat(bounds->left), CGFloat(bounds->top)},
               {CGFloat(bounds->right - bounds->left), CGFloat(bounds->bottom - bounds->top)}};
  HIViewSetFrame(control, &frame);
}

OSStatus HIViewGetBounds(HIViewRef view, HIRect* outBounds) {
  if (!ViewIsLive(view) || !outBounds) return paramErr;
  *outBounds = HIRect{{0, 0}, view->frame.size};
  return noErr;
}

OSStatus HIViewGetFrame(HIViewRef view, HIRect* outFrame) {
  if (!ViewIsLive(view) || !outFrame) return paramErr;
  *outFrame = view->frame;
  return noErr;
}

// The frame is stored before the event goes out, so handlers that query the view see the new one.
// The event is sent even when the frame is the same.
OSStatus HIViewSetFrame(HIViewRef view, const HIRect* frame) {
  if (!ViewIsLive(view) || !frame) return paramErr;
  HIRect previous = view->frame;
  view->frame = *frame;
  InvalidateWindow(view->window);
  tellBoundsChanged(view, previous);
  return noErr;
}

// A null view stands for the window's content area. With a source at (25, 40) and a destination at
// (5, 10), point (1, 1) becomes (21, 31). Window positions are not added, so both views must be in
// the same window; HIPointConvert covers the other cases.
OSStatus HIViewConvertPoint(HIPoint* point, HIViewRef source, HIViewRef destination) {
  if (!point || (source && !ViewIsLive(source)) || (destination && !ViewIsLive(destination))) return paramErr;
  HIPoint from = source ? ViewOriginInWindow(source) : HIPoint{0, 0};
  HIPoint to = destination ? ViewOriginInWindow(destination) : HIPoint{0, 0};
  point->x += from.x - to.x;
  point->y += from.y - to.y;
  return noErr;
}

void HIPointConvert(HIPoint* point, HICoordinateSpace sourceSpace, void* sourceObject,
                    HICoordinateSpace destinationSpace, void* destinationObject) {
  if (!point) return;
  // Everything goes through global coordinates (72 dpi = screen pixels here).
  auto globalOrigin = [](HICoordinateSpace space, void* object) -> HIPoint {
    if (space == kHICoordSpaceWindow && object) return windowOrigin(static_cast<WindowRef>(object));
    if (space == kHICoordSpaceView && ViewIsLive(static_cast<ControlRef>(object))) {
      auto* view = static_cast<ControlRef>(object);
      HIPoint inWindow = ViewOriginInWindow(view);
      HIPoint window = windowOrigin(view->window);
      return {window.x + inWindow.x, window.y + inWindow.y};
    }
    // Other spaces, a null window and a view that is not live all count as global, with origin (0,
    // 0).
    return {0, 0};
  };
  HIPoint from = globalOrigin(sourceSpace, sourceObject);
  HIPoint to = globalOrigin(destinationSpace, destinationObject);
  point->x += from.x - to.x;
  point->y += from.y - to.y;
}

OSStatus HIViewSetNeedsDisplay(HIViewRef view, Boolean needsDisplay) {
  if (!ViewIsLive(view)) return paramErr;
  view->needsDisplay = needsDisplay != 0;
  if (needsDisplay) InvalidateWindow(view->window);
  return noErr;
}

bool HIViewGetNeedsDisplay(HIViewRef view) { return ViewIsLive(view) && view->needsDisplay; }
void Draw1Control(ControlRef control) { HIViewSetNeedsDisplay(control, true); }

OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlPartCode part) {
  if (!IsValidWindowPtr(window) || !ViewIsLive(control) || control->window != window) return paramErr;
  // Taking the focus from a view that does not have it changes nothing and succeeds.
  if (part == kControlFocusNoPart) return window->focus == control ? ClearKeyboardFocus(window) : noErr;
  // The focused view is asked again, as the part may differ; if it refuses, the window ends up
  // without focus.
  if (window->focus == control) return askFocus(control, part) ? noErr : ClearKeyboardFocus(window);
  // The old view gives up the focus before the new one is asked, so after a refusal nobody has it.
  if (window->focus) ClearKeyboardFocus(window);
  if (!askFocus(control, part)) return errCouldntSetFocus;
  window->focus = control;
  control->selectAllText = control->kind == ViewKind::editText;
  InvalidateWindow(window);
  return noErr;
}

OSStatus GetKeyboardFocus(WindowRef window, ControlRef* outControl) {
  if (!IsValidWindowPtr(window) || !outControl) return paramErr;
  *outControl = window->focus;
  return noErr;
}

// The pointer is cleared before the old view is told, so a handler that asks for the focus
// meanwhile gets null. The view's answer is ignored.
OSStatus ClearKeyboardFocus(WindowRef window) {
  if (!IsValidWindowPtr(window)) return paramErr;
  ControlRef old = window->focus;
  window->focus = nullptr;
  if (old) askFocus(old, kControlFocusNoPart);
  InvalidateWindow(window);
  return noErr;
}

OSStatus HIViewSimulateClick(HIViewRef view, ControlPartCode part, UInt32 modifiers, ControlPartCode* outPart) {
  if (!ViewIsLive(view)) return paramErr;
  // Hilites and unhilites the part, so the view sees a press and a release before the hit.
  HiliteControl(view, part);
  HiliteControl(view, kControlNoPart);
  // The part goes by address because handlers may change it; outPart receives the result. The
  // status of the hit is dropped, so noErr says only that the view was live.
  SendControlEvent(view, kEventControlHit, &part, modifiers);
  if (outPart) *outPart = part;
  return noErr;
}
