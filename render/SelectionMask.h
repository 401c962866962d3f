// The host's selection mask as the row shading reads it.
//
// The render driving asks the host for the mask rows around the row being
// shaded and records which working-area rows were delivered
// (Globals.maskFirstRow .. maskLastRow); this reads one sample of them.
// It never asks the host for rows itself.
#pragma once

#include "core/Globals.h"

// The selection mask at working-area (x, y): 0 outside the area or the
// delivered mask rows, 255 without a mask.
int32 fetchMaskTruly_Always8(int32 x, int32 y, Globals* globals);
