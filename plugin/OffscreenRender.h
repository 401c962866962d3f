// Rendering the planet off-screen, whole, into the target pyramid
// (render mode renderIntoPyramid), as the layered export does for each of
// its layers.
//
// The host's request state (request rectangles, zoom factor, current row,
// pan offsets, render mode) is saved around a whole export by
// PushRectAndPreviewState / PopRectAndPreviewState; a layer render keeps and
// puts back everything it changes itself. Rows are rendered from the top at
// full size; progress goes to the progress report of off-screen renders,
// and a cancel seen by either abort poll of the row loop is kept: the
// remaining rows are passed over and the caller's cancelled flag is set.
#pragma once

#include "core/Globals.h"
#include "pyramids/PyramidDescriptor.h"
#include "render/DialogPreview.h"

// Renders the planet of output layer mode layerMode at the full size of
// the filter area into target (a colour pyramid of that size). Sets
// *cancelled when the user cancels; a cancel leaves no result behind.
// Another failure (the line buffer cannot grow) stays in Globals.result.
void RenderLayerOffscreen(Globals* globals, PyramidDescriptor* target, int32 layerMode, uint8* cancelled);
