// The main dialog window's handlers for the preview: its geometry kept
// right when the window is resized, and the cursor over the preview (a
// pointing hand, a closed hand while the button is down, else the arrow).
//
// Both handlers take the main reply as user data and always answer
// eventNotHandledErr, so the window's standard handling runs as well; they
// go with the window when it is disposed. The window is given a minimum
// size that keeps the whole preview inside it, so the preview area never
// shrinks to nothing.
#pragma once

#include "core/Globals.h"

// The preview's geometry (proxy rectangles, whole-image scale, largest
// divisor) after the window's size changed; a zoom that showed the whole
// image, or lies beyond the new fit, becomes the new fit; the zoom buttons
// marked dirty.
void CopeWithProxiesSizeChange(WindowRef window);

OSStatus ProxyResizeWindowEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
OSStatus ProxyCursorWindowEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
// With a reply: its window set and its result cleared; then the handler
// installed on the window with the reply as user data.
void InstallProxyCursorWindowEventHandler(WindowRef window, QemZReply* reply);
void InstallProxyResizeWindowEventHandler(WindowRef window, QemZReply* reply);

// True when the mouse lies in the item's bounds (window coordinates, right
// and bottom edges included).
bool CursorInTarvelItem(WindowRef window, int16 item);
// The cursor for the mouse position, only while window is the active
// non-floating window.
void StandbyCursorForTarvelGUI(WindowRef window, bool buttonDown);
