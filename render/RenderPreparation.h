// Preparation before the rows of every render.
#pragma once

#include "core/Globals.h"

// Turns the settings into the render's constants and placements, grows the
// line buffer for the working area and resets the row counters; failure
// goes to Globals.result.
void PrerollManipulation(Globals* globals);
