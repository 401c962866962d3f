// One command handler for every window made from the dialog's nib, the
// command senders, and the keyboard handler of the main dialog's edit boxes.
//
// OKCancelWindowEventHandler is installed with a per-window QemZReply and
// decides by the reply's window mode: 'ok  ' and 'not!' end any window
// (exit codes 1 and 2), 'MVWB' ends it with 5, 'FRsh' refreshes the main
// dialog only, and numeric commands ("  17") run the main dialog's
// parameter handlers, leave the item number in the reply and are then
// passed on so that the standard handling of the control also runs. Events
// the handler does not know are answered eventNotHandledErr; it reports no
// errors of its own.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"
#include "windows/QemZReply.h"

constexpr UInt32 kCommandWebButton = FourCC("MVWB");
constexpr UInt32 kCommandRefresh = FourCC("FRsh");
constexpr UInt32 kCommandDeveloper = FourCC("DEVM");

void InstallOKCancelWindowEventHandler(WindowRef window, QemZReply* reply, int32 mode);
OSStatus OKCancelWindowEventHandler(EventHandlerCallRef callRef, EventRef event, void* reply);

// True and the item for a numeric command: four characters, each a digit
// or a space, whose digits name an item other than 0.
bool ExtractANumberFromTheCommand(UInt32 command, int16* item);

// A command-process event from the control with its command ID, sent to its
// window; 935 for a null control.
OSStatus SendControlHasBeenClickedEvent(ControlRef control);
// The refresh command 'FRsh' sent to the window; nothing for a null window.
void SendPleaseRedoPreviewEvent(WindowRef window);

// Installed on every slider pair's edit box with the main dialog's reply:
// lets the box take the key, then keeps the slider in step.
OSStatus KeyboardControlEventHandler(EventHandlerCallRef callRef, EventRef event, void* reply);
