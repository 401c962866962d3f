// The screen back end: every visible toolkit window is a real window of the
// desktop (SDL2) showing its canvas; mouse and keyboard go into the
// toolkit's input queue and time is the real clock. A window's close box
// presses its cancel button.
//
// It behaves as desktop applications do: the desktop places the windows; a
// window opened over another is its modal dialog (transient for it, and on
// X11 of the dialog type and modal state) and comes to the front when the
// other is clicked; a resizable window fits the screen's usable area, keeps
// its minimum size and follows the desktop's resizing; the first press on
// a window without the focus goes through (a drag can start there); Shift
// stands for the option key besides Alt, which desktops take for moving
// windows; the desktop's quit is a quit request (Toolbox.h), as SIGTERM,
// SIGINT and SIGHUP are through the host's handler.
#pragma once

#include <memory>
#include <string>

#include "platform/toolbox/InputBackend.h"

// Null with a message when no display can be opened.
std::unique_ptr<InputBackend> MakeSdlBackend(std::string* error);

// Where a toolkit window's screen window is (global), for tests that click
// it from outside; false when it is not on screen.
bool SdlWindowPosition(WindowRef window, int* x, int* y);

// The SDL window that shows a toolkit window; null when it is not on screen.
struct SDL_Window;
SDL_Window* SdlScreenWindow(WindowRef window);
