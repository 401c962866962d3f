// Flushing part of a drawing port to the screen.
//
// Drawing goes into a window's canvas; the screen shows it when the canvas
// is flushed. This helper flushes only a rectangle of it, as the preview
// does for each strip it draws.
#pragma once

#include "platform/quickdraw/QDPorts.h"

// Flushes rect of port's buffer to the screen; nothing without a region.
void FlushRect(CGrafPtr port, const Rect* rect);
