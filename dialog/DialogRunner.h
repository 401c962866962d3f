// The modal main dialog.
#pragma once

#include "core/Globals.h"

// Runs the main dialog; Cancel leaves resultUserCancelled in Globals.result.
void PromptUserForInput(Globals* globals);
