// Showing the dialog preview: pixels through the host, row by row while a
// preview renders, and the unrendered source over a checkerboard.
//
// 16-bit and 32-bit proxies are converted to 8 bits for the host's
// display-pixels callback, a strip at a time. While a preview renders, the
// rows finished so far are drawn into the preview view (dialog item 18),
// centred when the proxy is smaller than the view. After a pan the dialog
// fills the proxy output with the source composited over a checkerboard
// until the next render. The full redraw of the preview view is the
// dialog's; it calls MultiDepthDisplayPixels.
#pragma once

#include "core/Globals.h"

// Draws a pixel map of the document's depth through the host's display-pixels.
void MultiDepthDisplayPixels(Globals* globals, const PSPixelMap* map, const VRect* rect, int32 dstRow, int32 dstCol);
// Calls the host's display-pixels procedure; its result.
OSErr HostDisplayPixels(DisplayPixelsProc displayPixels, const PSPixelMap* map, const VRect* rect, int32 dstRow,
                        int32 dstCol, void* platformContext);

// Called by the row step after each row: draws the finished rows of a dialog preview.
void MaybeUpdateProgressivePreview(Globals* globals, int32 row);
// Draws the rows of the proxy finished before row into item of the dialog window.
void Xarvox(Globals* globals, int32 row, int16 item);
// Xarvox into the item bounds itemBounds of the current port.
void Xarvox_core(Globals* globals, int32 row, Rect itemBounds);

// Fills the whole proxy output with the source composited over a checkerboard.
void DuplicateSource(Globals* globals);
// The same for row Globals.shadingRow.
void DuplicateSource1Line(Globals* globals);
