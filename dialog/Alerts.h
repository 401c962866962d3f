// Alerts the rest of the program shows without a dialog of its own.
//
// Texts are C strings in Mac Roman.
#pragma once

#include "platform/mactypes/MacTypes.h"

struct Globals;
struct QemZReply;

// A standard caution alert with a message and an explanation; waits until
// it is dismissed and answers the button hit.
int16 ShowOSAlertoid(const char* message, const char* explanation);

// Moves the progress window's bar for an export's rows and passes.
void MondoProgressUpdate(Globals* globals, int32 done, int32 total, int32 passes);

// Shows the named window of the dialog's nib modally; the exit code goes to
// the reply.
void ShowTarvelAlertoid(const char* name, QemZReply* reply);
