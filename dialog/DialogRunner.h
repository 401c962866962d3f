// The modal main dialog of a filter run.
//
// PromptUserForInput opens "xparams" from the plug-in bundle's nib, wires
// its command handler in the main mode, sets the controls up from the
// settings, and runs the window's application-modal loop until OK or
// Cancel, with a live preview of the planet; then everything it made is
// released again, on every path. Cancel restores the dialog-visible
// settings the dialog started with and leaves resultUserCancelled; the web
// button leaves it too, without restoring. OK leaves the settings as the
// dialog left them and the run goes on: errors of renders inside the dialog
// were reported there and do not end the run. A dialog that cannot be shown
// (no bundle, nib or window) leaves resNotFound, so nothing is rendered as
// if OK had been pressed.
#pragma once

#include "core/Globals.h"

constexpr int32 kDialogOutcomeCancelled = 2;
constexpr int32 kDialogOutcomeWebPage = 4;

void PromptUserForInput(Globals* globals);
