// Drawing a window's views into its canvas, and pictures of windows.
//
// The whole window is drawn afresh when anything in it changed: the
// background, then every visible view, parents before children. Standard
// views are drawn by the theme; views of a class get a draw event with a
// drawing context (CGContext.h) clipped to them, while the window's port
// has its origin at the view. An open pop-up menu is drawn last.
#pragma once

#include "platform/quickdraw/QDPorts.h"
#include "platform/toolbox/ToolboxTypes.h"

// Shows what was drawn into the port's window canvas on the screen (the
// region's part of it); nothing headless, where pictures are taken from the
// canvas itself.
void QDFlushPortBuffer(CGrafPtr port, RgnHandle region);
// Draws the window when it changed since it was last drawn.
void DrawWindowIfNeeded(WindowRef window);
// Writes a PNG picture of the window's content (drawn first when needed),
// through a temporary file renamed into place; ioErr when it cannot be
// written.
OSStatus SaveWindowScreenshot(WindowRef window, const char* pngPath);
// The canvas, 32-bit pixels with premultiplied alpha, row by row.
const uint8_t* WindowCanvasPixels(WindowRef window, int* width, int* height, int* rowBytes);
