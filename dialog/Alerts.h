// Alerts the rest of the program shows without a dialog of its own: the
// standard caution alert and the named modal windows of the nib.
//
// Texts are C strings in Mac Roman. A missing bundle, nib or window shows
// nothing.
#pragma once

#include "platform/mactypes/MacTypes.h"

struct QemZReply;

// A standard caution alert with a message and an explanation; waits until
// it is dismissed and answers the button hit.
int16 ShowOSAlertoid(const char* message, const char* explanation);

// Shows the named window of the dialog's nib modally until its command
// handler ends it; the exit code goes to the reply. A window the nib does
// not hold leaves the reply untouched.
void ShowTarvelAlertoid(const char* name, QemZReply* reply);
