#include "render/LineBuffer.h"

#include "render/PixelCoverage.h"

void ClearNeighbourCells(const LineBufferColumns& columns, int32 lastPixel) {
  for (int32 x = -1; x <= lastPixel; ++x) {
    LineBufferColumn* column = ColumnOfPixel(columns, x);
    column->prevHeight = kNoNeighbourValue;
    column->prevIceField = kNoNeighbourValue;
  }
}
