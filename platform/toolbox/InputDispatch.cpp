#include "platform/toolbox/InputDispatch.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/Windows.h"
#include "platform/toolbox/WindowObjects.h"

namespace {

std::vector<UInt16> utf16Units(const std::string& utf8) {
  std::vector<UInt16> units;
  for (size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    i += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      units.push_back(UInt16(0xD800 + (code >> 10)));
      units.push_back(UInt16(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(UInt16(code));
    }
  }
  return units;
}

void sendText(WindowRef window, UInt16 unit, UInt32 modifiers) {
  EventRef event = MakeEvent(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
  SetParam(event, kEventParamTextInputSendText, typeUnicodeText, unit);
  SetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
  SendEventToEventTarget(event, window->focus ? &window->focus->target : &window->target);
  ReleaseEvent(event);
}

void sendMouse(WindowRef window, EventKind kind, const RawInput& input) {
  EventRef event = MakeEvent(kEventClassMouse, kind);
  SetParam(event, kEventParamMouseLocation, typeHIPoint, input.where);
  SetParam(event, kEventParamKeyModifiers, typeUInt32, input.modifiers);
  SetParam(event, kEventParamWindowRef, typeWindowRef, window);
  SendEventToEventTarget(event, &window->target);
  ReleaseEvent(event);
}

// The window a press may go to: the modal window alone while one is up; a
// press on another window brings the modal one to the front. A window with
// a sheet shown takes no press: the sheet comes to the front.
WindowRef pressTarget(HIPoint where) {
  WindowRef window = WindowAtGlobalPoint(where);
  WindowRef modal = ModalWindow();
  WindowRef active = ActiveNonFloatingWindow();
  if (!window) return nullptr;
  if (modal && window != modal && window != active) {
    SelectWindow(modal);
    return nullptr;
  }
  if (WindowRef sheet = ShownSheetOf(window)) {
    SelectWindow(sheet);
    return nullptr;
  }
  if (window != active) SelectWindow(window);
  return window;
}

bool takesClicks(ControlRef view) {
  for (ControlRef v = view; v; v = v->parent)
    if (!v->visible || !v->active || !v->enabled) return false;
  return true;
}

// The deepest view under a point (window coordinates) that answers a part.
ControlRef viewAt(ControlRef view, HIPoint point) {
  HIPoint local{point.x - view->frame.origin.x, point.y - view->frame.origin.y};
  if (view->kind == ViewKind::root) local = point;
  if (!view->visible || local.x < 0 || local.y < 0 || local.x >= view->frame.size.width ||
      local.y >= view->frame.size.height)
    return nullptr;
  for (auto it = view->children.rbegin(); it != view->children.rend(); ++it)
    if (ControlRef found = viewAt(*it, local)) return found;
  return ViewHitTest(view, local) != kControlNoPart ? view : nullptr;
}

// The deepest visible view under a point (in the coordinates of the view's
// parent), whether or not it answers a part.
ControlRef visibleViewAt(ControlRef view, HIPoint point) {
  HIPoint local{point.x - view->frame.origin.x, point.y - view->frame.origin.y};
  if (!view->visible || local.x < 0 || local.y < 0 || local.x >= view->frame.size.width ||
      local.y >= view->frame.size.height)
    return nullptr;
  for (auto it = view->children.rbegin(); it != view->children.rend(); ++it)
    if (ControlRef found = visibleViewAt(*it, local)) return found;
  return view;
}

// The part a press at a point of the view ends on, as the view tracks it
// (its own track handler, else the standard tracking of its kind). The part
// is the track's answer only: a handler that tracks the press itself (a
// drag out of the view) and names no part has hit nothing.
ControlPartCode trackPress(ControlRef view, HIPoint pointInView, UInt32 modifiers) {
  EventRef track = MakeEvent(kEventClassControl, kEventControlTrack);
  SetParam(track, kEventParamMouseLocation, typeHIPoint, pointInView);
  SetParam(track, kEventParamKeyModifiers, typeUInt32, modifiers);
  ControlPartCode tracked = kControlNoPart;
  if (SendEventToEventTarget(track, &view->target) == noErr)
    GetParam(track, kEventParamControlPart, typeControlPartCode, &tracked);
  ReleaseEvent(track);
  return tracked;
}

void clickView(ControlRef view, HIPoint pointInView, UInt32 modifiers) {
  if (!takesClicks(view)) return;
  ControlPartCode part = ViewHitTest(view, pointInView);
  if (view->kind == ViewKind::editText || (view->features & kControlGetsFocusOnClick))
    SetKeyboardFocus(view->window, view, part);
  ControlPartCode tracked = trackPress(view, pointInView, modifiers);
  if (tracked != kControlNoPart && ViewIsLive(view)) SendControlEvent(view, kEventControlHit, &tracked, modifiers);
}

OSStatus handleClick(WindowRef window, EventRef event) {
  HIPoint where{0, 0};
  UInt32 modifiers = 0;
  GetParam(event, kEventParamMouseLocation, typeHIPoint, &where);
  GetParam(event, kEventParamKeyModifiers, typeUInt32, &modifiers);
  HIPoint local{where.x - window->bounds.origin.x, where.y - window->bounds.origin.y};
  ControlRef view = viewAt(window->root, local);
  if (!view) return noErr;
  HIPoint origin = ViewOriginInWindow(view);
  clickView(view, HIPoint{local.x - origin.x, local.y - origin.y}, modifiers);
  return noErr;
}

bool focusable(ControlRef view) {
  return takesClicks(view) && (view->kind == ViewKind::editText || (view->features & kControlSupportsFocus));
}

// Moves the keyboard focus along the window's views that take it, in the
// order the window holds them (backward: the reverse order), wrapping at the
// ends and passing over views that refuse it; with no focus, forward starts
// at the first view and backward at the last.
void moveFocus(WindowRef window, bool backward) {
  std::vector<ControlRef> ring;
  ForEachView(window->root, [&](ControlRef view) {
    if (focusable(view)) ring.push_back(view);
  });
  if (backward) std::reverse(ring.begin(), ring.end());
  size_t count = ring.size();
  size_t current = size_t(std::find(ring.begin(), ring.end(), window->focus) - ring.begin());
  ControlPartCode part = backward ? kControlFocusPrevPart : kControlFocusNextPart;
  for (size_t step = 1; step <= count; ++step) {
    ControlRef next = ring[current == count ? step - 1 : (current + step) % count];
    if (SetKeyboardFocus(window, next, part) == noErr && window->focus == next) return;
  }
}

OSStatus press(ControlRef button) {
  if (!button || !takesClicks(button)) return eventNotHandledErr;
  return HIViewSimulateClick(button, kControlButtonPart, 0, nullptr);
}

// The desktop's close of a window (its close box, the window manager's
// quit) presses its cancel button, else its default button. A window that
// a modal window holds closes that one first, as its own close would, and
// is closed again once the modal window has gone, down to itself (an
// export's progress window is cancelled, then the dialog under it).
void closeFromDesktop(WindowRef window) {
  if (!IsValidWindowPtr(window)) return;
  WindowRef modal = ModalWindow();
  if (modal && modal != window) {
    window->closeAfter = modal;
    window = modal;
  }
  press(window->cancelButton ? window->cancelButton : window->defaultButton);
}

OSStatus handleKey(WindowRef window, EventRef event) {
  UInt16 unit = 0;
  UInt32 modifiers = 0;
  GetParam(event, kEventParamTextInputSendText, typeUnicodeText, &unit);
  GetParam(event, kEventParamKeyModifiers, typeUInt32, &modifiers);
  switch (unit) {
    case kReturnCharCode:
    case kEnterCharCode:
      return press(window->defaultButton);
    case kEscapeCharCode:
      return press(window->cancelButton);
    case kTabCharCode:
      moveFocus(window, (modifiers & shiftKey) != 0);
      return noErr;
    default:
      return eventNotHandledErr;
  }
}

}  // namespace

OSStatus StandardWindowEvent(EventHandlerCallRef, EventRef event, void* window) {
  auto* w = static_cast<WindowRef>(window);
  if (GetEventClass(event) == kEventClassMouse && GetEventKind(event) == kEventMouseDown) return handleClick(w, event);
  if (GetEventClass(event) == kEventClassTextInput && GetEventKind(event) == kEventTextInputUnicodeForKeyEvent)
    return handleKey(w, event);
  return eventNotHandledErr;
}

ControlRef FindControlUnderMouse(Point where, WindowRef window, ControlPartCode* outPart) {
  if (outPart) *outPart = kControlNoPart;
  if (!IsValidWindowPtr(window) || !window->root) return nullptr;
  HIPoint point{CGFloat(where.h), CGFloat(where.v)};
  ControlRef found = nullptr;
  for (auto it = window->root->children.rbegin(); it != window->root->children.rend() && !found; ++it)
    found = visibleViewAt(*it, point);
  if (found && outPart) {
    HIPoint origin = ViewOriginInWindow(found);
    *outPart = ViewHitTest(found, HIPoint{point.x - origin.x, point.y - origin.y});
  }
  return found;
}

bool PressEndsOnCancelButton(const RawInput& input) {
  WindowRef window = input.kind == RawInput::Kind::mouseDown ? pressTarget(input.where) : nullptr;
  if (!window || !window->cancelButton) return false;
  HIPoint local{input.where.x - window->bounds.origin.x, input.where.y - window->bounds.origin.y};
  ControlRef button = viewAt(window->root, local);
  if (button != window->cancelButton || !takesClicks(button)) return false;
  HIPoint origin = ViewOriginInWindow(button);
  return trackPress(button, HIPoint{local.x - origin.x, local.y - origin.y}, input.modifiers) != kControlNoPart;
}

void DispatchInput(const RawInput& input) {
  DispatchScope scope;
  switch (input.kind) {
    case RawInput::Kind::mouseDown:
      if (WindowRef window = pressTarget(input.where)) sendMouse(window, kEventMouseDown, input);
      break;
    case RawInput::Kind::mouseMove:
      if (WindowRef window = ActiveNonFloatingWindow()) sendMouse(window, kEventMouseMoved, input);
      break;
    case RawInput::Kind::mouseUp:
    case RawInput::Kind::scroll:  // only lists scroll, in their own loops
      break;
    case RawInput::Kind::key:
      if (WindowRef window = ActiveNonFloatingWindow()) sendText(window, input.key, input.modifiers);
      break;
    case RawInput::Kind::text:
      for (UInt16 unit : utf16Units(input.text))
        if (WindowRef window = ActiveNonFloatingWindow()) sendText(window, unit, input.modifiers);
      break;
    case RawInput::Kind::colorChosen:
    case RawInput::Kind::colorCancelled:
      std::fprintf(stderr, "Kesmara: a colour answer came while no colour picker was open\n");
      break;
    case RawInput::Kind::fileChosen:
    case RawInput::Kind::fileCancelled:
      std::fprintf(stderr, "Kesmara: a file dialog answer came while no file dialog was open\n");
      break;
    case RawInput::Kind::fileDropped:
      DesktopDropsFile(input.text, input.where);
      break;
    case RawInput::Kind::dragEntered:
      CurrentBackend().dragAnswered(IncomingDragEnters(input.files, input.where));
      break;
    case RawInput::Kind::dragMoved:
      CurrentBackend().dragAnswered(IncomingDragMoves(input.where));
      break;
    case RawInput::Kind::dragLeft:
      IncomingDragLeaves();
      break;
    case RawInput::Kind::dragDropped:
      CurrentBackend().dragAnswered(IncomingDragDrops());
      break;
    case RawInput::Kind::windowResized:
      ResizeWindowFromDesktop(input.window, input.size);
      break;
    case RawInput::Kind::closeWindow:
      closeFromDesktop(input.window);
      break;
  }
}
