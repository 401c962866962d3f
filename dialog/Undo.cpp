#include "dialog/Undo.h"

// Not built yet: no snapshot is taken.
void UndoSnapshot(Globals*) {}
