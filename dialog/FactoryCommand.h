// The main dialog's factory button.
#pragma once

#include "core/Globals.h"

// The factory command (item 27; other items do nothing): the factory
// values, the preset name "plain settings.q1q" (shown at once, as Random
// and Seed show theirs), settings into the controls, and a refresh.
void Factory(Globals* globals, WindowRef window, int16 item, bool* refresh);
