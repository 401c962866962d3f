// The about box and the quick-info window.
//
// Without a parent the about window "about" runs modally until it is
// dismissed; with the main dialog as parent the sheet "aboutsheet" is shown
// over it and closes through its own OK. The box's one reply record lives
// for the life of the plug-in.
#pragma once

#include "core/Globals.h"

// The about reply's result when shown modally, 1 without a bundle, 0 after
// a sheet or without a nib.
int ShowAboutBox(WindowRef parent);

// Takes down the about sheet when one is still shown (its dialog closes).
void CloseAboutSheet();

// Shows the named window of the dialog's nib modally until its command
// handler ends it; the exit code goes to the reply. A window the nib does
// not hold leaves the reply untouched.
void ShowTarvelAlertoid(const char* name, QemZReply* reply);

// The main dialog's about (25) and information (116) buttons; other items
// do nothing.
void MacAboutMordavine(Globals* globals, WindowRef window, int16 item);
