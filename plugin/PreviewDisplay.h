// Showing the dialog preview while it renders.
#pragma once

#include "core/Globals.h"

// Shows the rows of the dialog preview rendered so far, when it is time to.
void MaybeUpdateProgressivePreview(Globals* globals, int32 row);
