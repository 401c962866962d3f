/*
 * Sizes, resets and releases the buffer that carries values from one row to the next.
 */
#include "render/LineBuffer.h"

#include "core/RobustMemory.h"
#include "render/PixelCoverage.h"

void ClearNeighbourCells(Globals* globals) {
  // Pixels -1 to areaWidth are columns 0 to areaWidth + 1. The contour accumulators are left
  // untouched.
  for (int32 x = -1; x <= globals->areaWidth; ++x) {
    LineBufferColumn* column = ColumnOfPixel(globals, x);
    column->prevHeight = kNoNeighbourValue;
    column->prevIceField = kNoNeighbourValue;
  }
}

void FixBuffersThatDependOnOutputDimensions(Globals* globals) {
  globals->lineBufferColumns = globals->areaWidth + 4;
  int32 needed = kLineBufferColumnBytes * globals->lineBufferColumns;
  // A large enough block is kept, so narrowing the area allocates nothing.
  if (globals->lineBuffer && globals->lineBufferBytes >= needed) return;
  BufferID grownHandle = nullptr;
  void* grown = RobustNewPtr(needed, &grownHandle, globals->filterRecord->bufferProcs);
  // The old contents are not copied, so neighbour cells need clearing before use. The old block
  // goes even when allocation failed.
  ReleaseLineBuffer(globals);
  if (!grown) {
    globals->lineBufferBytes = 0;
    globals->result = resultUserCancelled;
    return;
  }
  globals->lineBuffer = static_cast<float*>(grown);
  globals->lineBufferHandle = grownHandle;
  globals->lineBufferBytes = needed;
}

void ReleaseLineBuffer(Globals* globals) {
  RobustDispose(&globals->lineBuffer, &globals->lineBufferHandle, globals->filterRecord->bufferProcs);
}
