// Shading one row of the working area.
#pragma once

#include "core/Globals.h"

// Shades row Globals.shadingRow and hands every pixel to the output of the
// current render mode.
void DoSolarRect(Globals* globals);
