// The screen back end: every visible toolkit window is a real window of the
// desktop (SDL2) showing its canvas; mouse and keyboard go into the
// toolkit's input queue and time is the real clock. A window's close box
// presses its cancel button.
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
