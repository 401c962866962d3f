// The main dialog window "xparams" prepared after it is made from the nib
// and before it is first shown.
//
// The set-up records the window in the reply and in Globals, marks every
// item usable, attaches the live slider action to every slider pair, shows
// the preset name and moves every setting into its control, sets the
// preview up (proxy geometry and first request, zoom buttons), hands the Globals and the reply to the
// items that need them (properties 'GLOB' and 'Zuzr'), clears the memory
// dots, marks the persistent ones full, installs their hover timer and lays
// them out, installs the keyboard handler on every pair's edit box and the
// parked typing timer, puts the icons on the buttons and makes the layer
// popup inactive for 32-bit float documents. The window's
// runner removes the timers, the well's thumbnail and the icons when the
// dialog closes
// (TearDownMacGUITarvel).
#pragma once

#include "core/Globals.h"
#include "platform/cf/CFBundle.h"

void PerformMacGUITarvelSetup(WindowRef window, Globals* globals, QemZReply* reply, CFBundleRef bundle);
// Undoes what the set-up installed that does not go with the window.
void TearDownMacGUITarvel(WindowRef window, Globals* globals, QemZReply* reply);
// Clears the callback slots of the run's work record.
void NullifyEveryUPP(Globals* globals);
