// Alerts any part of the program shows without a window of its own: the
// standard caution alert.
//
// Texts are C strings in Mac Roman.
#pragma once

#include "platform/mactypes/MacTypes.h"

// A standard caution alert with a message and an explanation; waits until
// it is dismissed and answers the button hit.
int16 ShowOSAlertoid(const char* message, const char* explanation);
