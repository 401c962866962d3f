#include "dialog/DialogRunner.h"

// Not built yet: the dialog ends at once as if OK was pressed.
void PromptUserForInput(Globals*) {}
