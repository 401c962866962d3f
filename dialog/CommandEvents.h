// The command IDs of the dialog's nib windows read and sent: the numeric
// commands that name an item, and the senders by which views and the
// typing timer run a command as if the user had given it.
//
// The command handler (CommandDispatch.h) stands above this file; the
// views, the typing timer and the drops only send through it.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

constexpr UInt32 kCommandWebButton = FourCC("MVWB");
constexpr UInt32 kCommandRefresh = FourCC("FRsh");
constexpr UInt32 kCommandDeveloper = FourCC("DEVM");

// True and the item for a numeric command: four characters, each a digit
// or a space, whose digits name an item other than 0.
bool ExtractANumberFromTheCommand(UInt32 command, int16* item);

// A command-process event from the control with its command ID, sent to its
// window; 935 for a null control.
OSStatus SendControlHasBeenClickedEvent(ControlRef control);
// The refresh command 'FRsh' sent to the window; nothing for a null window.
void SendPleaseRedoPreviewEvent(WindowRef window);
