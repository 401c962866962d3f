// Whether a main-dialog command re-renders the preview, and the step that
// takes the controls into the settings before the preview is drawn again.
//
// The rule is keyed by item number through the association table: the
// preview itself, every slider (not its box), check box, push button other
// than save and load, colour swatch, ball and the pop-up refresh; edit
// boxes, static texts, memory dots and unknown items do not. When the step
// ends on the preview's item and the host shows previews, the proxy is
// rendered and the preview view redrawn. A render error inside the dialog
// is reported in an alert and cleared: it ends neither the dialog nor the
// run.
#pragma once

#include "core/Globals.h"

bool ProvokesRefresh(int16 item, bool unused, Globals* globals);
bool MagicProvocation(int16 item, Globals* globals);
bool ItsASwatch(int16 item);
// Sets the refresh flag for a colour swatch's command.
void MagicSwatches(Globals* globals, WindowRef window, int16 item, bool* refresh);

// After a command: controls into settings; the item's undo snapshot (Undo.h);
// when the rule or the flag asks for it, the item becomes the preview's (18)
// and the flag is cleared; the preview's item renders the preview, calls the
// host's advanceState (after a failed render too) and redraws the view. True
// when the preview was rendered without error.
bool MacGrabParmsDoPreview(Globals* globals, WindowRef window, int16* item, bool* refresh);
// Reports Globals.result in an alert and clears it; nothing when it is 0.
void CopeWithDialogRenderError(Globals* globals);
