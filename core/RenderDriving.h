// Driving the final render: the request rectangles, the row loop of the
// continue selector and the shutdown at the end of a run.
//
// Zeroed request rectangles tell the host that filtering is done.
#pragma once

#include "core/Globals.h"

// Begins the final render at the end of start.
void CommenceLineByLine(Globals* globals);
// The continue selector.
void DoContinue(Globals* globals);
// End of a run: writes what must outlive it and releases the work memory.
void DoShutDown(Globals* globals);
// inRect, outRect and maskRect = (0, 0, 0, 0).
void KillRects(Globals* globals);
