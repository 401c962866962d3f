#include "core/WorkMemory.h"

#include <algorithm>

void CalcTemporaryDimensions(Globals* globals, const Rect* rect, int32 factor) {
  ParametersOf(globals)->zoomFactor = factor;
  globals->areaWidth = rect->right - rect->left;
  globals->areaHeight = rect->bottom - rect->top;
  globals->firstRow = 0;
  globals->lastRow = globals->areaHeight - 1;
  globals->lastColumn = globals->areaWidth - 1;
}

void CalcPermanentDimensions(Globals* globals) {
  int32 w = globals->areaWidth;
  int32 h = globals->areaHeight;
  globals->lineBufferColumns = std::max(2 * (std::max(w, h) + 4), 3 * w + 2184);
}

void MakeBufferRequest(Globals* globals) {
  globals->lineBufferBytes = kLineBufferColumnBytes * globals->lineBufferColumns;
  globals->filterRecord->bufferSpace = globals->lineBufferBytes + kExtraBufferSpace;
}

// Not built yet: the run takes no work memory, so there is nothing to fail.
bool DoGrabbing(Globals*) { return true; }

// Not built yet: no per-run set-up.
void OncePerInvocationTasksNeedingMemory(Globals*) {}
