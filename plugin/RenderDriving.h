// Driving the final render: its start at the end of start, the continue
// selector's row loop and the shutdown of a run.
//
// The row step, the request rectangles, progress and abort are RowStep's;
// this component strings them together for the host's row-by-row protocol.
// Zeroed request rectangles tell the host that filtering is done.
#pragma once

#include "core/Globals.h"

// Begins the final render at the end of start: allocates the image
// pyramids, prepares the render and requests row 0.
void CommenceLineByLine(Globals* globals);
// The continue selector: renders rows until the host must deliver the next
// one or the run ends.
void DoContinue(Globals* globals);

// End of a run: writes the memory-dot map and releases the work memory.
void DoShutDown(Globals* globals);
