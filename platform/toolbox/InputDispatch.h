// Inside the toolkit: raw input turned into events, and the standard
// handling of windows. Not for code outside platform/toolbox.
//
// A press goes to the window under it (while a window is modal, to that
// window only) as a mouse-down event; the window's standard handling finds
// the view under the point, gives it the keyboard focus when it takes
// clicks, lets it track the press (its own track handler, else the standard
// tracking of its kind) and delivers the hit, after which the view's command
// goes out. Keys and typed text go, one character per event, to the focused
// view of the active window and on to the window, whose standard handling
// presses the default button on Return and Enter, the cancel button on
// Escape, and moves the focus on Tab (back on Shift-Tab). The desktop's
// close of a window presses its cancel (else its default) button; while a
// modal window holds it, the modal window is closed first and the window
// itself once that one has gone.
#pragma once

#include "platform/toolbox/InputBackend.h"
#include "platform/toolbox/ToolboxTypes.h"

void DispatchInput(const RawInput& input);
OSStatus StandardWindowEvent(EventHandlerCallRef, EventRef event, void* window);

// Whether the input is a press on the cancel button of the window it would
// go to that the button takes and that ends on it (the button tracked as
// any press, highlighted while the mouse is over it); the button's command
// does not go out. For a wait that the user's Cancel ends, where the
// window's own handling cannot run.
bool PressEndsOnCancelButton(const RawInput& input);
