// Windows of the toolkit: made from a nib (Nib.h) or by the alerts, shown,
// ordered, ended as sheets or modal windows, and disposed.
//
// Windows are kept front to back. The active window is the frontmost visible
// window that is not floating; while a sheet is shown on it it is the sheet,
// and while a window is in its application-modal state clicks go to it
// alone.
// Each window owns an RGBA canvas of its content size (Canvas.h) that the
// toolkit draws its views into. A window disposed while events are being
// dispatched is hidden at once and freed when the dispatch returns.
#pragma once

#include "platform/cf/CFString.h"
#include "platform/quickdraw/QDPorts.h"
#include "platform/toolbox/ToolboxTypes.h"

// Window classes.
constexpr WindowClass kAlertWindowClass = 1;
constexpr WindowClass kMovableAlertWindowClass = 2;
constexpr WindowClass kModalWindowClass = 3;
constexpr WindowClass kMovableModalWindowClass = 4;
constexpr WindowClass kFloatingWindowClass = 5;
constexpr WindowClass kDocumentWindowClass = 6;
constexpr WindowClass kSheetWindowClass = 11;
constexpr WindowClass kSheetAlertWindowClass = 15;

// Window attributes.
constexpr WindowAttributes kWindowCloseBoxAttribute = 1u << 0;
constexpr WindowAttributes kWindowResizableAttribute = 1u << 4;
constexpr WindowAttributes kWindowStandardHandlerAttribute = 1u << 25;

// Region codes of GetWindowBounds; windows have no frame of their own, so
// structure and content are the same rectangle.
using WindowRegionCode = UInt16;
constexpr WindowRegionCode kWindowStructureRgn = 32;
constexpr WindowRegionCode kWindowContentRgn = 33;

void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
bool IsWindowVisible(WindowRef window);
void SelectWindow(WindowRef window);
void BringToFront(WindowRef window);
void DisposeWindow(WindowRef window);
bool IsValidWindowPtr(WindowRef window);
// The window's drawing port, in window content coordinates; null for no window.
CGrafPtr GetWindowPort(WindowRef window);

OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent);
OSStatus HideSheetWindow(WindowRef sheet);
OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParent);
// The sheet shown on a window, or null. While one is shown it holds its
// window: it is the active window, it stays in front of it, and presses on
// the window bring the sheet forward instead of reaching the window.
WindowRef ShownSheetOf(WindowRef window);

OSStatus GetWindowClass(WindowRef window, WindowClass* outClass);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);
OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes set, WindowAttributes clear);

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title);
OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle);

// Bounds in global coordinates. A new size moves and sizes the views by the
// sides of the window they are bound to (a nib's "bind") before the window
// hears kEventWindowBoundsChanged.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* outBounds);
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds);
// The smallest and largest content size SetWindowBounds gives the window
// (null: no limit on that side); a size outside is held to them, keeping the
// top-left corner.
OSStatus SetWindowResizeLimits(WindowRef window, const HISize* minLimits, const HISize* maxLimits);
// The limits as set (a nib's "minimum", or SetWindowResizeLimits); 0 sides:
// no limit.
OSStatus GetWindowResizeLimits(WindowRef window, HISize* outMinLimits, HISize* outMaxLimits);

// Buttons pressed by Return (default) and Escape (cancel).
OSStatus SetWindowDefaultButton(WindowRef window, ControlRef button);
OSStatus SetWindowCancelButton(WindowRef window, ControlRef button);
OSStatus GetWindowDefaultButton(WindowRef window, ControlRef* outButton);
OSStatus GetWindowCancelButton(WindowRef window, ControlRef* outButton);

OSStatus SetUserFocusWindow(WindowRef window);
WindowRef GetUserFocusWindow();
OSStatus SetWindowModified(WindowRef window, Boolean modified);
bool IsWindowModified(WindowRef window);

WindowRef ActiveNonFloatingWindow();
WindowRef FrontNonFloatingWindow();
// Shows what changed in the window now, without waiting for the event loop.
OSStatus HIWindowFlush(WindowRef window);
WindowRef FrontWindow();

// The window's name in its nib ("" for windows made otherwise).
const char* GetWindowNibName(WindowRef window);
