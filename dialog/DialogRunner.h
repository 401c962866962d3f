// The modal main dialog of a filter run.
//
// PromptUserForInput opens "xparams" from the plug-in bundle's nib, wires
// its command handler in the main mode, sets the controls up from the
// settings, and runs the window's application-modal loop until OK or
// Cancel; then everything it made is released again, on every path. Cancel
// restores the dialog-visible settings the dialog started with and leaves
// resultUserCancelled; the web button leaves it too, without restoring. OK,
// and a dialog that cannot be shown (no bundle, nib or window), leave the
// settings as the dialog left them and the run goes on.
#pragma once

#include "core/Globals.h"

constexpr int32 kDialogOutcomeCancelled = 2;
constexpr int32 kDialogOutcomeWebPage = 4;

void PromptUserForInput(Globals* globals);
