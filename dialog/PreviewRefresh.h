// Whether a main-dialog command re-renders the preview, and the step that
// takes the controls into the settings before the preview is drawn again.
//
// The rule is keyed by item number through the association table: the
// preview itself, every slider (not its box), check box, push button other
// than save and load, colour swatch, ball and the pop-up refresh; edit
// boxes, static texts, memory dots and unknown items do not. The preview
// render itself is not part of this step yet: the preview view stays empty,
// and the step ends with the settings taken from the controls.
#pragma once

#include "core/Globals.h"

bool ProvokesRefresh(int16 item, bool unused, Globals* globals);
bool MagicProvocation(int16 item, Globals* globals);
bool ItsASwatch(int16 item);
// Sets the refresh flag for a colour swatch's command.
void MagicSwatches(Globals* globals, WindowRef window, int16 item, bool* refresh);

// After a command: controls into settings; when the rule or the flag asks
// for it, the item becomes the preview's (18) and the flag is cleared.
void MacGrabParmsDoPreview(Globals* globals, WindowRef window, int16* item, bool* refresh);
