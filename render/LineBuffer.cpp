#include "render/LineBuffer.h"

#include "render/PixelCoverage.h"

void ClearNeighbourCells(Globals* globals) {
  for (int32 x = -1; x <= globals->areaWidth; ++x) {
    LineBufferColumn* column = ColumnOfPixel(globals, x);
    column->prevHeight = kNoNeighbourValue;
    column->prevIceField = kNoNeighbourValue;
  }
}
