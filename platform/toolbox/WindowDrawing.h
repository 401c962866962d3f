// Drawing a window's views into its canvas, and pictures of windows.
//
// The whole window is drawn afresh when anything in it changed: the
// background, then every visible view, parents before children. Standard
// views are drawn by the theme; views of a class get a draw event with a
// drawing context (CGContext.h) clipped to them, while the window's port
// has its origin at the view. An open pop-up menu is drawn last.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// Draws the window when it changed since it was last drawn.
void DrawWindowIfNeeded(WindowRef window);
// Writes a PNG picture of the window's content (drawn first when needed),
// through a temporary file renamed into place; ioErr when it cannot be
// written.
OSStatus SaveWindowScreenshot(WindowRef window, const char* pngPath);
// The canvas, 32-bit pixels with premultiplied alpha, row by row.
const uint8_t* WindowCanvasPixels(WindowRef window, int* width, int* height, int* rowBytes);
