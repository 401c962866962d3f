// The two undo slots of the dialog.
#pragma once

#include "core/Globals.h"

// Takes an undo snapshot of the current settings, with its undo file.
void UndoSnapshot(Globals* globals);
