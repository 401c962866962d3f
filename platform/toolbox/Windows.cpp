/*
 * Keeps the list of windows and carries out the calls that make, order, show, size and dispose
 * them. The list is the state they share: its order is front to back, and a pointer counts as a
 * window only while it is in the list. A change goes into the window's record first and then,
 * where the screen is concerned, to the backend if one is chosen. A new size also replaces the
 * canvas and lays out the views. Disposing takes a window off the list at once but hands the
 * freeing to DeferWhileDispatching, since handlers still running may be using the record.
 */
#include "platform/toolbox/Windows.h"

#include <algorithm>
#include <cmath>

#include "platform/quickdraw/QDPorts.h"
#include "platform/toolbox/CairoLibrary.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/WindowObjects.h"

namespace {

// The list is made on first use and never deleted, so code that runs while the program exits can
// still use it.
std::vector<WindowRef>& windows() {
  static auto* list = new std::vector<WindowRef>;
  return *list;
}

// Counts records not yet freed, so it can be larger than the list while a disposed window waits
// for freeWindow.
int liveWindows = 0;

// How long a window's size rests before a resize by the desktop is over.
constexpr EventTimerInterval kResizeSettles = 0.25;

bool isSheet(WindowRef window) {
  return window->windowClass == kSheetWindowClass || window->windowClass == kSheetAlertWindowClass;
}

// Needs window->port to exist already. The old pixels are lost, hence needsDraw.
void makeCanvas(WindowRef window) {
  if (window->canvas) Cairo().surface_destroy(window->canvas);
  // Rounded to whole pixels and at least 1: a width of 299.6 gives 300, and 0 gives 1.
  int width = std::max(1, int(std::lround(window->bounds.size.width)));
  int height = std::max(1, int(std::lround(window->bounds.size.height)));
  window->canvas = Cairo().image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // The port only borrows the canvas; left alone it would point to the surface destroyed above.
  window->port->surface = window->canvas;
  window->needsDraw = true;
}

// A window side held to its limits (0: none).
CGFloat heldToLimits(int side, CGFloat minimum, CGFloat maximum) {
  // The minimum is applied last and so wins over a smaller maximum: 200 with limits 100 and 80 is
  // cut to 80, then raised to 100. A negative side comes out as 0 when there is no minimum.
  CGFloat held = CGFloat(side);
  if (maximum > 0 && held > maximum) held = maximum;
  if (held < minimum) held = minimum;
  return held;
}

// Also called when the title or the bounds change, so a backend can hear windowShown many times
// for one window that stays visible.
void tellBackend(WindowRef window) {
  if (!BackendChosen()) return;
  if (window->visible) CurrentBackend().windowShown(window);
  else CurrentBackend().windowHidden(window);
}

// Turns A, B, C into C, A, B for C. It would also insert a window that is not in the list, so
// callers check validity first.
void moveToFront(WindowRef window) {
  auto& list = windows();
  std::erase(list, window);
  list.insert(list.begin(), window);
  if (window->visible && BackendChosen()) CurrentBackend().windowRaised(window);
}

void endResize(EventLoopTimerRef timer, void* userData) {
  auto* window = static_cast<WindowRef>(userData);
  RemoveEventLoopTimer(timer);
  // Cleared before the event goes out, so a resize begun by a handler installs a new timer instead
  // of setting the removed one.
  window->resizeSettling = nullptr;
  EventRef event = MakeEvent(kEventClassWindow, kEventWindowResizeCompleted);
  SendEventToEventTarget(event, &window->target);
  ReleaseEvent(event);
}

// The views and handlers go first, while the record they refer to still exists.
void freeWindow(WindowRef window) {
  DestroyViewTree(window->root);
  RemoveAllHandlers(&window->target);
  GrafPtr current = nullptr;
  GetPort(&current);
  // Otherwise the current port would be left pointing to deleted memory.
  if (current == window->port) SetPort(nullptr);
  Cairo().surface_destroy(window->canvas);
  delete window->port;
  delete window;
  --liveWindows;
}

}  // namespace

WindowRef NewToolboxWindow(const std::string& nibName, WindowClass windowClass, const HIRect& bounds) {
  // The braces zero the record: hidden, without size limits, and with a null canvas, which
  // makeCanvas relies on.
  auto* window = new OpaqueWindowPtr{};
  window->target = OpaqueEventTargetRef{OpaqueEventTargetRef::Kind::window, window, {}};
  window->nibName = nibName;
  window->windowClass = windowClass;
  window->attributes = kWindowStandardHandlerAttribute;
  window->bounds = bounds;
  // The port comes before makeCanvas, which stores the canvas in it.
  window->port = new GrafPort{nullptr, Point{0, 0}, RGBColor{0, 0, 0}};
  window->menuHighlight = -1;
  makeCanvas(window);
  window->root = NewView(ViewKind::root, window, nullptr, HIRect{{0, 0}, bounds.size});
  // A new window starts behind all others. ShowWindow does not raise it; SelectWindow does.
  windows().push_back(window);
  ++liveWindows;
  return window;
}

const std::vector<WindowRef>& WindowList() { return windows(); }
int LiveWindowCount() { return liveWindows; }

// Compares the pointer with the list and never reads through it, so it can be asked about a window
// that is already freed.
bool IsValidWindowPtr(WindowRef window) {
  return window && std::find(windows().begin(), windows().end(), window) != windows().end();
}

void InvalidateWindow(WindowRef window) {
  if (window) window->needsDraw = true;
}

WindowRef WindowAtGlobalPoint(HIPoint p) {
  for (WindowRef window : windows()) {
    // The right and bottom edges are outside: a window at x 100, 50 wide, takes 100 up to just
    // under 150, so two windows side by side never both claim a point.
    const HIRect& b = window->bounds;
    if (window->visible && p.x >= b.origin.x && p.y >= b.origin.y && p.x < b.origin.x + b.size.width &&
        p.y < b.origin.y + b.size.height)
      return window;
  }
  return nullptr;
}

void ShowWindow(WindowRef window) {
  if (!IsValidWindowPtr(window) || window->visible) return;
  // Set before tellBackend, which reads it to choose between shown and hidden.
  window->visible = true;
  InvalidateWindow(window);
  tellBackend(window);
}

// The window keeps its place in the order, and a sheet keeps its sheetParent; HideSheetWindow
// clears that.
void HideWindow(WindowRef window) {
  if (!IsValidWindowPtr(window) || !window->visible) return;
  window->visible = false;
  tellBackend(window);
}

bool IsWindowVisible(WindowRef window) { return IsValidWindowPtr(window) && window->visible; }

void SelectWindow(WindowRef window) {
  if (!IsValidWindowPtr(window)) return;
  moveToFront(window);
  // A sheet stays in front of its window.
  if (WindowRef sheet = ShownSheetOf(window)) moveToFront(sheet);
}

void BringToFront(WindowRef window) { SelectWindow(window); }

void DisposeWindow(WindowRef window) {
  // A second call for the same window ends here, as the first took it off the list.
  if (!IsValidWindowPtr(window)) return;
  // Has to come before the erase, because HideWindow ignores windows that are not in the list.
  HideWindow(window);
  std::erase(windows(), window);
  ForgetWindowDragHandlers(window);
  // The timer carries the bare window pointer and would otherwise fire for a freed record.
  if (window->resizeSettling) RemoveEventLoopTimer(window->resizeSettling);
  // The modal state nests, so it is ended repeatedly until the call no longer succeeds.
  while (EndAppModalStateForWindow(window) == noErr) {
  }
  DeferWhileDispatching([window] { freeWindow(window); });
}

// The sheet is placed and raised before it is shown. Over a parent at x 100, 600 wide, a sheet 400
// wide goes to x 200.
OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent) {
  if (!IsValidWindowPtr(sheet) || !IsValidWindowPtr(parent) || !isSheet(sheet)) return paramErr;
  sheet->sheetParent = parent;
  // A sheet drops from the top of its parent, centred.
  sheet->bounds.origin.x =
      std::round(parent->bounds.origin.x + (parent->bounds.size.width - sheet->bounds.size.width) / 2);
  sheet->bounds.origin.y = parent->bounds.origin.y;
  moveToFront(sheet);
  ShowWindow(sheet);
  return noErr;
}

OSStatus HideSheetWindow(WindowRef sheet) {
  if (!IsValidWindowPtr(sheet) || !sheet->sheetParent) return paramErr;
  HideWindow(sheet);
  sheet->sheetParent = nullptr;
  return noErr;
}

// Gives the frontmost sheet if several are shown. Null is allowed and gives null, which
// ActiveNonFloatingWindow relies on when no window is in front.
WindowRef ShownSheetOf(WindowRef window) {
  if (!IsValidWindowPtr(window)) return nullptr;
  for (WindowRef sheet : windows())
    if (sheet->sheetParent == window && sheet->visible) return sheet;
  return nullptr;
}

OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParent) {
  if (!IsValidWindowPtr(sheet) || !outParent) return paramErr;
  *outParent = sheet->sheetParent;
  return noErr;
}

OSStatus GetWindowClass(WindowRef window, WindowClass* outClass) {
  if (!IsValidWindowPtr(window) || !outClass) return errInvalidWindowRef;
  *outClass = window->windowClass;
  return noErr;
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes) {
  if (!IsValidWindowPtr(window) || !outAttributes) return errInvalidWindowRef;
  *outAttributes = window->attributes;
  return noErr;
}

OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes set, WindowAttributes clear) {
  if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
  // A bit in both masks ends up cleared, as clear is applied last.
  window->attributes = (window->attributes | set) & ~clear;
  return noErr;
}

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title) {
  if (!IsValidWindowPtr(window) || !title) return paramErr;
  window->title = CFStringUTF8(title);
  tellBackend(window);
  return noErr;
}

// The caller owns the new string and has to release it.
OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle) {
  if (!IsValidWindowPtr(window) || !outTitle) return paramErr;
  *outTitle = CFStringCreateWithCString(nullptr, window->title.c_str(), kCFStringEncodingUTF8);
  return noErr;
}

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode, Rect* outBounds) {
  if (!IsValidWindowPtr(window) || !outBounds) return errInvalidWindowRef;
  // Fractions are cut off, not rounded: an origin of 10.7 is reported as 10.
  const HIRect& b = window->bounds;
  *outBounds = Rect{int16(b.origin.y), int16(b.origin.x), int16(b.origin.y + b.size.height),
                    int16(b.origin.x + b.size.width)};
  return noErr;
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode, const Rect* bounds) {
  if (!IsValidWindowPtr(window) || !bounds) return errInvalidWindowRef;
  HIRect previous = window->bounds;
  // The limits move the right and bottom edges: left 100 and right 300 with a minimum width of 250
  // give a right edge at 350.
  window->bounds = HIRect{{CGFloat(bounds->left), CGFloat(bounds->top)},
                          {heldToLimits(bounds->right - bounds->left, window->minSize.width, window->maxSize.width),
                           heldToLimits(bounds->bottom - bounds->top, window->minSize.height, window->maxSize.height)}};
  window->root->frame.size = window->bounds.size;
  // A mere move keeps the canvas and its pixels.
  if (previous.size.width != window->bounds.size.width || previous.size.height != window->bounds.size.height) {
    makeCanvas(window);
    // Runs after the root has its new size, and gets the old one to work out the change.
    LayOutSubviews(window->root, previous.size);
  }
  // Sent even when the bounds are the same as before.
  EventRef event = MakeEvent(kEventClassWindow, kEventWindowBoundsChanged);
  SetParam(event, kEventParamPreviousBounds, typeHIRect, previous);
  SetParam(event, kEventParamCurrentBounds, typeHIRect, window->bounds);
  SendEventToEventTarget(event, &window->target);
  ReleaseEvent(event);
  // Comes after the handlers, so the backend sees the bounds as they left them.
  tellBackend(window);
  return noErr;
}

void ResizeWindowFromDesktop(WindowRef window, HISize size) {
  if (!IsValidWindowPtr(window)) return;
  const HIRect& b = window->bounds;
  // The far edges are rounded, not the size: from x 10, a width of 300.6 gives a right edge of 311
  // and so a width of 301.
  Rect bounds{int16(b.origin.y), int16(b.origin.x), int16(std::lround(b.origin.y + size.height)),
              int16(std::lround(b.origin.x + size.width))};
  SetWindowBounds(window, kWindowContentRgn, &bounds);
  // Each further resize puts the timer off again, so a long drag ends in one
  // kEventWindowResizeCompleted, a quarter of a second after its last step.
  if (window->resizeSettling) SetEventLoopTimerNextFireTime(window->resizeSettling, kResizeSettles);
  else InstallEventLoopTimer(GetMainEventLoop(), kResizeSettles, 0, endResize, window, &window->resizeSettling);
}

// Only stores the limits; the present size stays until the next SetWindowBounds.
OSStatus SetWindowResizeLimits(WindowRef window, const HISize* minLimits, const HISize* maxLimits) {
  if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
  window->minSize = minLimits ? *minLimits : HISize{0, 0};
  window->maxSize = maxLimits ? *maxLimits : HISize{0, 0};
  return noErr;
}

OSStatus GetWindowResizeLimits(WindowRef window, HISize* outMinLimits, HISize* outMaxLimits) {
  if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
  if (outMinLimits) *outMinLimits = window->minSize;
  if (outMaxLimits) *outMaxLimits = window->maxSize;
  return noErr;
}

OSStatus SetWindowDefaultButton(WindowRef window, ControlRef button) {
  if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
  window->defaultButton = button;
  // The default button is painted differently, so the window is drawn again; the cancel button has
  // no look of its own and needs no redraw.
  InvalidateWindow(window);
  return noErr;
}

OSStatus SetWindowCancelButton(WindowRef window, ControlRef button) {
  if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
  window->cancelButton = button;
  return noErr;
}

OSStatus GetWindowDefaultButton(WindowRef window, ControlRef* outButton) {
  if (!IsValidWindowPtr(window) || !outButton) return errInvalidWindowRef;
  *outButton = window->defaultButton;
  return noErr;
}

OSStatus GetWindowCancelButton(WindowRef window, ControlRef* outButton) {
  if (!IsValidWindowPtr(window) || !outButton) return errInvalidWindowRef;
  *outButton = window->cancelButton;
  return noErr;
}

// No focus is stored for windows: raising the window is what changes the answer of
// GetUserFocusWindow, which goes by the order.
OSStatus SetUserFocusWindow(WindowRef window) {
  if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
  moveToFront(window);
  return noErr;
}

WindowRef GetUserFocusWindow() { return ActiveNonFloatingWindow(); }

OSStatus SetWindowModified(WindowRef window, Boolean modified) {
  if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
  window->modified = modified != 0;
  return noErr;
}

bool IsWindowModified(WindowRef window) { return IsValidWindowPtr(window) && window->modified; }

WindowRef FrontWindow() {
  for (WindowRef window : windows())
    if (window->visible) return window;
  return nullptr;
}

WindowRef FrontNonFloatingWindow() {
  for (WindowRef window : windows())
    if (window->visible && window->windowClass != kFloatingWindowClass) return window;
  return nullptr;
}

// With a modal window M visible and a document D in front, M is the answer. If M's own sheet S is
// in front, S stays the answer. Without a modal window, D gives way to a sheet shown on it. Null
// when no visible window is left that is not floating.
WindowRef ActiveNonFloatingWindow() {
  WindowRef front = FrontNonFloatingWindow();
  WindowRef modal = ModalWindow();
  // A visible modal window stays active; a sheet shown over it is in front.
  if (modal && modal->visible && front && front->sheetParent != modal) front = modal;
  // A window with a sheet shown is held by it: the sheet takes the keys.
  WindowRef sheet = ShownSheetOf(front);
  return sheet ? sheet : front;
}

// The text belongs to the window's record and goes with it.
const char* GetWindowNibName(WindowRef window) {
  return IsValidWindowPtr(window) ? window->nibName.c_str() : "";
}

OSStatus HIWindowFlush(WindowRef window) {
  if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
  // Refreshes the screen as a whole; the window is only checked.
  RefreshScreen();
  return noErr;
}

// The port stays the same through every resize; just the surface in it is replaced.
CGrafPtr GetWindowPort(WindowRef window) { return IsValidWindowPtr(window) ? window->port : nullptr; }
