// One command handler for every window made from the dialog's nib, and the
// keyboard handler of the main dialog's edit boxes.
//
// OKCancelWindowEventHandler is installed with a per-window QemZReply and
// decides by the reply's window mode: 'ok  ' and 'not!' end any window
// (exit codes 1 and 2), 'MVWB' ends it with 5, 'FRsh' refreshes the main
// dialog only, and numeric commands ("  17") run the main dialog's
// parameter handlers, leave the item number in the reply and are then
// passed on so that the standard handling of the control also runs. Events
// the handler does not know are answered eventNotHandledErr; it reports no
// errors of its own.
//
// A number typed into an edit box is one change of its own: the refresh
// that completes it (the typing timer's, a pan's, or the one every numeric
// command runs first while typing is pending) records it as an undo step
// and marks the current memory dot merely full, as a click on a slider does.
#pragma once

#include "dialog/CommandEvents.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "windows/QemZReply.h"

void InstallOKCancelWindowEventHandler(WindowRef window, QemZReply* reply, int32 mode);
OSStatus OKCancelWindowEventHandler(EventHandlerCallRef callRef, EventRef event, void* reply);

// Installed on every slider pair's edit box with the main dialog's reply:
// lets the box take the key, then keeps the slider in step.
OSStatus KeyboardControlEventHandler(EventHandlerCallRef callRef, EventRef event, void* reply);
