// How the desktop names a window of the toolkit that is on the screen, for
// services that show a window of their own over it (the portal's file
// chooser: "x11:" and the X window's number in hex) or talk to it (the
// desktop's drag protocol). SDL's X11 entry is
// looked up here, apart from the screen back end, so that X11's headers
// stay out of the toolkit's other files.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

// Empty when the window is not on screen or not on an X display.
std::string DesktopWindowHandle(WindowRef window);
// The X window showing a toolkit window; 0 when there is none.
unsigned long DesktopX11Window(WindowRef window);
