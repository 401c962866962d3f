// The standard behaviour of each kind of view: which part a point hits, how
// a press is tracked (buttons, sliders with their live action, pop-up
// menus, which own the keyboard while open), what a hit does (check boxes
// toggle, radio buttons of a group turn their siblings off) and how an edit
// text takes keys.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

namespace {

constexpr CGFloat kSliderInset = 8;    // the thumb's half width
constexpr CGFloat kMenuRowHeight = 20;
constexpr CGFloat kMenuMinWidth = 160;
constexpr size_t kEditTextLimit = 255;  // Mac Roman bytes

bool inside(ControlRef view, HIPoint p) {
  return p.x >= 0 && p.y >= 0 && p.x < view->frame.size.width && p.y < view->frame.size.height;
}

ControlPartCode standardPart(ControlRef view, HIPoint p) {
  if (!inside(view, p)) return kControlNoPart;
  switch (view->kind) {
    case ViewKind::pushButton:
    case ViewKind::bevelButton:
    case ViewKind::iconControl:
    case ViewKind::popupButton:
      return kControlButtonPart;
    case ViewKind::checkBox:
    case ViewKind::radioButton:
      return kControlCheckBoxPart;
    case ViewKind::slider:
      return kControlIndicatorPart;
    case ViewKind::editText:
      return kControlEditTextPart;
    default:
      return kControlNoPart;
  }
}

// The next mouse report in the view's coordinates.
MouseTrackingResult nextMouse(ControlRef view, HIPoint* point) {
  Point global;
  MouseTrackingResult result;
  TrackMouseLocation(kTrackMouseGlobal, &global, &result);
  *point = HIPoint{CGFloat(global.h), CGFloat(global.v)};
  HIPointConvert(point, kHICoordSpace72DPIGlobal, nullptr, kHICoordSpaceView, view);
  return result;
}

ControlPartCode trackButton(ControlRef view, ControlPartCode part) {
  HIPoint point;
  bool over = true;
  HiliteControl(view, part);
  while (nextMouse(view, &point) != kMouseTrackingMouseUp) {
    over = ViewHitTest(view, point) == part;
    HiliteControl(view, over ? part : kControlNoPart);
  }
  over = ViewHitTest(view, point) == part;
  HiliteControl(view, kControlNoPart);
  return over ? part : kControlNoPart;
}

void slideTo(ControlRef view, CGFloat x) {
  CGFloat track = std::max<CGFloat>(1, view->frame.size.width - 2 * kSliderInset);
  double fraction = std::clamp((x - kSliderInset) / track, CGFloat(0), CGFloat(1));
  auto value = SInt32(std::lround(view->minimum + fraction * (double(view->maximum) - view->minimum)));
  if (value == view->value) return;
  SetControl32BitValue(view, value);
  if (view->action) view->action(view, kControlIndicatorPart);
}

ControlPartCode trackSlider(ControlRef view, HIPoint start) {
  HiliteControl(view, kControlIndicatorPart);
  slideTo(view, start.x);
  HIPoint point;
  MouseTrackingResult result;
  do {
    result = nextMouse(view, &point);
    slideTo(view, point.x);
  } while (result != kMouseTrackingMouseUp);
  HiliteControl(view, kControlNoPart);
  return kControlIndicatorPart;
}

int menuRowAt(ControlRef view, HIPoint pointInView) {
  HIPoint origin = ViewOriginInWindow(view);
  for (int row = 0; row < int(view->menuItems.size()); ++row) {
    HIRect r = PopupMenuRowInWindow(view, row);
    CGFloat x = pointInView.x + origin.x, y = pointInView.y + origin.y;
    if (x >= r.origin.x && x < r.origin.x + r.size.width && y >= r.origin.y && y < r.origin.y + r.size.height)
      return row;
  }
  return -1;
}

// What an input does to an open pop-up menu.
enum class MenuStep { stay, choose, dismiss };

// The next row after the given one (wrapping) whose title starts with the
// letter, ASCII case ignored; the given row when none does.
int rowStartingWith(ControlRef view, int after, char letter) {
  int rows = int(view->menuItems.size());
  for (int k = 1; k <= rows; ++k) {
    int row = ((after + k) % rows + rows) % rows;
    const std::string& title = view->menuItems[row];
    if (!title.empty() && std::tolower(static_cast<unsigned char>(title[0])) == std::tolower(letter)) return row;
  }
  return after;
}

// A key while the menu is open: Escape dismisses it, the arrows move the
// highlight, Return, Enter and Space choose the highlighted row, a letter
// jumps to the next row it starts; every other key is swallowed.
MenuStep menuKey(ControlRef view, UInt16 unit, int* highlight) {
  int last = int(view->menuItems.size()) - 1;
  switch (unit) {
    case kEscapeCharCode: return MenuStep::dismiss;
    case kReturnCharCode:
    case kEnterCharCode:
    case kSpaceCharCode: return *highlight >= 0 ? MenuStep::choose : MenuStep::dismiss;
    case kUpArrowCharCode: *highlight = *highlight < 0 ? last : std::max(0, *highlight - 1); return MenuStep::stay;
    case kDownArrowCharCode: *highlight = std::min(last, *highlight + 1); return MenuStep::stay;
    default:
      if (unit < 0x80 && std::isalnum(unit)) *highlight = rowStartingWith(view, *highlight, char(unit));
      return MenuStep::stay;
  }
}

// Typed text while the menu is open, a character at a time (ASCII only).
MenuStep menuText(ControlRef view, const std::string& text, int* highlight) {
  for (unsigned char c : text) {
    MenuStep step = c < 0x80 ? menuKey(view, c, highlight) : MenuStep::stay;
    if (step != MenuStep::stay) return step;
  }
  return MenuStep::stay;
}

// The mouse while the menu is open: a row under it is highlighted; a
// release over a row chooses it, the first release on the button itself
// leaves the menu open for a second click, any other release dismisses it.
MenuStep menuMouse(ControlRef view, const RawInput& input, bool* firstRelease) {
  HIPoint point = input.where;
  HIPointConvert(&point, kHICoordSpace72DPIGlobal, nullptr, kHICoordSpaceView, view);
  int row = menuRowAt(view, point);
  if (row >= 0) view->window->menuHighlight = row;
  if (input.kind != RawInput::Kind::mouseUp) return MenuStep::stay;
  if (row >= 0) return MenuStep::choose;
  if (*firstRelease && inside(view, point)) {
    *firstRelease = false;
    return MenuStep::stay;
  }
  return MenuStep::dismiss;
}

// Opens the menu with the current item highlighted. While it is open it
// owns the mouse and the keyboard: no key reaches the window, during the
// menu or after it. Other input (a window closing, a drop) dismisses the
// menu and is handled after it.
ControlPartCode trackPopup(ControlRef view) {
  WindowRef window = view->window;
  int rows = int(view->menuItems.size());
  window->openMenu = view;
  window->menuHighlight = view->value >= 1 && view->value <= rows ? view->value - 1 : -1;
  bool firstRelease = true;
  MenuStep step = MenuStep::stay;
  while (step == MenuStep::stay) {
    InvalidateWindow(window);
    RawInput input;
    if (!TakeInput(-1, false, &input)) break;
    switch (input.kind) {
      case RawInput::Kind::mouseDown:
      case RawInput::Kind::mouseUp:
      case RawInput::Kind::mouseMove: step = menuMouse(view, input, &firstRelease); break;
      case RawInput::Kind::key:
        // A letter comes as a key only in a chord with the control key
        // (Control-A), which types nothing.
        if (input.key <= kSpaceCharCode) step = menuKey(view, input.key, &window->menuHighlight);
        break;
      case RawInput::Kind::text: step = menuText(view, input.text, &window->menuHighlight); break;
      default:
        PutBackInput(input);
        step = MenuStep::dismiss;
        break;
    }
  }
  int chosen = window->menuHighlight;
  window->openMenu = nullptr;
  window->menuHighlight = -1;
  InvalidateWindow(window);
  if (step != MenuStep::choose || chosen < 0) return kControlNoPart;
  SetControl32BitValue(view, chosen + 1);
  return kControlButtonPart;
}

ControlPartCode standardTrack(ControlRef view, EventRef event) {
  HIPoint point{0, 0};
  GetParam(event, kEventParamMouseLocation, typeHIPoint, &point);
  ControlPartCode part = ViewHitTest(view, point);
  if (part == kControlNoPart) return kControlNoPart;
  switch (view->kind) {
    case ViewKind::slider:
      return trackSlider(view, point);
    case ViewKind::popupButton:
      return trackPopup(view);
    case ViewKind::editText:
      return kControlNoPart;
    default:
      return trackButton(view, part);
  }
}

void standardHit(ControlRef view, UInt32 modifiers) {
  if (view->kind == ViewKind::checkBox) SetControl32BitValue(view, view->value ? 0 : 1);
  if (view->kind == ViewKind::radioButton) {
    ControlRef group = view->parent && view->parent->kind == ViewKind::radioGroup ? view->parent : nullptr;
    if (group)
      for (size_t i = 0; i < group->children.size(); ++i) {
        ControlRef sibling = group->children[i];
        if (sibling->kind == ViewKind::radioButton) SetControl32BitValue(sibling, sibling == view ? 1 : 0);
        if (sibling == view) group->value = SInt32(i + 1);
      }
    else
      SetControl32BitValue(view, 1);
  }
  SendViewCommand(view, modifiers);
}

std::string macRomanOf(UInt16 unit) {
  char utf8[4] = {};
  if (unit < 0x80) utf8[0] = char(unit);
  else if (unit < 0x800) {
    utf8[0] = char(0xC0 | (unit >> 6));
    utf8[1] = char(0x80 | (unit & 0x3F));
  } else {
    utf8[0] = char(0xE0 | (unit >> 12));
    utf8[1] = char(0x80 | ((unit >> 6) & 0x3F));
    utf8[2] = char(0x80 | (unit & 0x3F));
  }
  CFStringRef string = CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8);
  char macRoman[8] = {};
  bool fits = CFStringGetCString(string, macRoman, sizeof macRoman, kCFStringEncodingMacRoman);
  CFRelease(string);
  return fits ? std::string(macRoman) : std::string();
}

OSStatus editText(ControlRef view, EventRef event) {
  UInt16 unit = 0;
  UInt32 modifiers = 0;
  GetParam(event, kEventParamTextInputSendText, typeUnicodeText, &unit);
  GetParam(event, kEventParamKeyModifiers, typeUInt32, &modifiers);
  if (unit == kReturnCharCode || unit == kEnterCharCode || unit == kEscapeCharCode || unit == kTabCharCode)
    return eventNotHandledErr;
  // Control-A selects the whole text, which the next character replaces.
  if ((modifiers & controlKey) && (unit == 'a' || unit == 'A')) {
    view->selectAllText = true;
    HIViewSetNeedsDisplay(view, true);
    return noErr;
  }
  // Only a character or a deletion replaces the selected text; the arrows
  // and the other moving keys leave it.
  bool edits = unit >= kSpaceCharCode || unit == kBackspaceCharCode;
  if (view->selectAllText && edits) view->text.clear();
  view->selectAllText = false;
  if (unit == kBackspaceCharCode || unit == kDeleteCharCode) {
    if (!view->text.empty()) view->text.pop_back();
  } else if (unit >= kSpaceCharCode && view->text.size() < kEditTextLimit) {
    view->text += macRomanOf(unit);
  }
  HIViewSetNeedsDisplay(view, true);
  return noErr;
}

OSStatus controlEvent(ControlRef view, EventRef event) {
  switch (GetEventKind(event)) {
    case kEventControlHitTest: {
      HIPoint point{0, 0};
      GetParam(event, kEventParamMouseLocation, typeHIPoint, &point);
      SetParam(event, kEventParamControlPart, typeControlPartCode, standardPart(view, point));
      return noErr;
    }
    case kEventControlTrack:
      SetParam(event, kEventParamControlPart, typeControlPartCode, standardTrack(view, event));
      return noErr;
    case kEventControlHit: {
      UInt32 modifiers = 0;
      GetParam(event, kEventParamKeyModifiers, typeUInt32, &modifiers);
      standardHit(view, modifiers);
      return noErr;
    }
    default:
      return eventNotHandledErr;
  }
}

}  // namespace

HIRect PopupMenuRowInWindow(ControlRef view, int row) {
  HIPoint origin = ViewOriginInWindow(view);
  CGFloat width = std::max(kMenuMinWidth, view->frame.size.width);
  CGFloat height = kMenuRowHeight * CGFloat(view->menuItems.size());
  CGFloat top = origin.y + view->frame.size.height;
  if (view->window && top + height > view->window->bounds.size.height) top = std::max<CGFloat>(0, origin.y - height);
  return HIRect{{origin.x, top + kMenuRowHeight * CGFloat(row)}, {width, kMenuRowHeight}};
}

OSStatus StandardViewEvent(EventHandlerCallRef, EventRef event, void* view) {
  auto* v = static_cast<ControlRef>(view);
  if (GetEventClass(event) == kEventClassControl) return controlEvent(v, event);
  // The base view class makes, initialises and destroys its part at once.
  if (GetEventClass(event) == kEventClassHIObject) return noErr;
  if (GetEventClass(event) == kEventClassTextInput && v->kind == ViewKind::editText) return editText(v, event);
  return eventNotHandledErr;
}
