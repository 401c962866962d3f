// The shading's per-column cells in the line buffer.
//
// Pixel x of a row owns column x + 1; column 0 stands for pixel -1, and
// columns 0 .. areaWidth + 1 exist. A column carries, from one row to the
// next, the height and sea-ice field of its pixel in the row before (-2
// when there is none yet) and the two contour accumulators, one per row
// parity.
#pragma once

#include "core/Globals.h"
#include "plugin/WorkMemory.h"

struct LineBufferColumn {
  float prevHeight;
  float prevIceField;
  float contour[2];
};

static_assert(sizeof(LineBufferColumn) <= size_t(kLineBufferColumnBytes));

inline LineBufferColumn* ColumnOfPixel(Globals* globals, int32 x) {
  auto* bytes = reinterpret_cast<uint8*>(globals->lineBuffer) + size_t(x + 1) * kLineBufferColumnBytes;
  return reinterpret_cast<LineBufferColumn*>(bytes);
}

// Marks the height and ice-field cells of every column as holding no value.
void ClearNeighbourCells(Globals* globals);
