// The row step that the final render, the dialog preview and the off-screen
// render share, with the working area, request rectangles, progress and abort.
//
// A row-by-row render asks the host for one row of input and output and
// for the mask rows from two above to one below it; whole-area renders ask
// for the filter area. Request rows are relative to the filter area's top.
// The host is asked about abort on a render's first poll and then once per
// kAbortPollPixels of rows of the working area's width (every 32nd poll at
// most, every poll when a row is that wide), so a cancel comes as soon
// in a wide render as in a narrow one; it is told of progress on row 0,
// every 32nd call and after jumps of more than 4 rows; the dialog preview
// polls nothing and reports nothing. How often the host is asked changes no
// pixel.
#pragma once

#include "core/Globals.h"

constexpr int32 kAbortPollInterval = 32;
constexpr int32 kAbortPollPixels = 32 * 1024;
constexpr int32 kProgressCallInterval = 32;
constexpr int32 kProgressJumpRows = 4;

// zoomFactor = factor; the working area is the rect's size; rows 0..h-1.
void CalcTemporaryDimensions(Globals* globals, const Rect* rect, int32 factor);

// Renders row Globals.currentRow and advances; true when the user cancelled.
bool Manipulate1Line(Globals* globals);
// The eight image pyramids at the size of the filter area, unless cached
// clouds were loaded since start; failure gives result 999.
void MaybeAllocatePyramids(Globals* globals);

constexpr Fixed kUnitRate = 0x10000;  // sampling rate 1.0, 16.16 fixed point

// Planes 0 .. planes - 1 in and out, input and mask at rate, paddings -1.
void SetRequestFormat(FilterRecord* record, Fixed rate);
// The mask rows of the request, relative to the filter area's top.
void RememberMaskRows(Globals* globals);

void SetOneRowHighRects(Globals* globals);
void SetFullsizeRects(Globals* globals);
// inRect, outRect and maskRect = (0, 0, 0, 0).
void KillRects(Globals* globals);

// Zeroes the preview's pan offsets before a full-size render.
void UponFinalFiltrationTasks(Globals* globals);
// End-of-render hook, after the last row.
void Postroll(Globals* globals);

// The abort poll: never in the dialog preview; the host is asked on the
// first call and then at the cadence above, and a cancelled export
// progress window counts as an abort.
bool CCTestAbort(Globals* globals);
// The abort poll before a render's preparation (long for a large image):
// the host is asked now, and again at the render's first row.
bool CCTestAbortBeforeTheRender(Globals* globals);
// The progress report of the current render mode.
void CCUpdateProgressMulti(Globals* globals, int32 done, int32 total, int32 passes);
