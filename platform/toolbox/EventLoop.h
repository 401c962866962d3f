// The event loop: clock, timers, application-modal loops and mouse
// tracking over the input back end.
//
// Timers fire from every loop that waits for input: the modal loops, mouse
// tracking (TrackMouseLocation, WaitMouseMoved) and alerts, so a timer keeps
// running while a nested loop is up. A timer never fires again inside its
// own callback. A modal loop ends when QuitAppModalLoopForWindow names its
// window (noErr) or when the input ends, as a headless script does at its
// last line (eventLoopQuitErr); every loop still running then ends too. After
// a quit request (Toolbox.h) each loop's window is closed by its cancel or
// default button, innermost first.
// Mouse tracking reads the same input stream: presses, moves and releases
// are taken in order, and other input waits until tracking is over.
#pragma once

#include "platform/quickdraw/QDPorts.h"
#include "platform/toolbox/ToolboxTypes.h"

EventLoopRef GetMainEventLoop();
EventLoopRef GetCurrentEventLoop();

// Timers: a first fire after firstFire seconds, then every interval seconds
// (0: once); kEventDurationForever (-1) parks a timer.
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval firstFire, EventTimerInterval interval,
                               EventLoopTimerUPP callback, void* userData, EventLoopTimerRef* outTimer);
OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);

// Lets waiting input through without waiting: fires the due timers and
// dispatches at most one input that is there now. For code that works on
// while a window is in its modal state (an export's progress window).
OSStatus RunCurrentEventLoop(EventTimerInterval timeout);

OSStatus RunAppModalLoopForWindow(WindowRef window);
OSStatus QuitAppModalLoopForWindow(WindowRef window);
OSStatus BeginAppModalStateForWindow(WindowRef window);
OSStatus EndAppModalStateForWindow(WindowRef window);
// The window of the innermost modal state or loop, or null.
WindowRef ModalWindow();

using MouseTrackingResult = UInt16;
constexpr MouseTrackingResult kMouseTrackingMouseDown = 1;
constexpr MouseTrackingResult kMouseTrackingMouseUp = 2;
constexpr MouseTrackingResult kMouseTrackingMouseDragged = 5;
constexpr MouseTrackingResult kMouseTrackingMouseMoved = 9;
// Port -1 asks for global coordinates.
inline GrafPtr const kTrackMouseGlobal = reinterpret_cast<GrafPtr>(-1);

// Waits for the next press, release or move; the point is global for port
// -1, else local to the port's window.
OSStatus TrackMouseLocation(GrafPtr port, Point* outPoint, MouseTrackingResult* outResult);
// Whether the button is still down with no release waiting.
Boolean StillDown();
Boolean Button();
// True when the mouse moves beyond the drag threshold before the button
// comes up; the release stays for whoever tracks next.
Boolean WaitMouseMoved(Point initialGlobalMouse);
// The mouse in the current port's window coordinates, and in global ones.
void GetMouse(Point* outPoint);
void GetGlobalMouse(Point* outPoint);
