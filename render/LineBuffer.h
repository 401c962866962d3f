// The shading's per-column cells in the line buffer.
//
// Pixel x of a row owns column x + 1; column 0 stands for pixel -1, and
// columns 0 .. areaWidth + 1 exist. A column carries, from one row to the
// next, the height and sea-ice field of its pixel in the row before (-2
// when there is none yet) and the two contour accumulators, one per row
// parity. The single-core shading uses the line buffer's columns; each band
// of rows shaded beside others has columns of its own in the same layout.
#pragma once

#include "core/Globals.h"
#include "core/WorkMemory.h"
#include "render/ShadingState.h"

struct LineBufferColumn {
  float prevHeight;
  float prevIceField;
  float contour[2];
};

static_assert(sizeof(LineBufferColumn) <= size_t(kLineBufferColumnBytes));

inline LineBufferColumns LineBufferColumnsOf(Globals* globals) {
  return {reinterpret_cast<uint8*>(globals->lineBuffer), size_t(kLineBufferColumnBytes)};
}

inline LineBufferColumn* ColumnOfPixel(const LineBufferColumns& columns, int32 x) {
  return reinterpret_cast<LineBufferColumn*>(columns.base + size_t(x + 1) * columns.stride);
}

inline LineBufferColumn* ColumnOfPixel(Globals* globals, int32 x) { return ColumnOfPixel(LineBufferColumnsOf(globals), x); }

// Marks the height and ice-field cells of pixels -1 .. lastPixel as holding no value.
void ClearNeighbourCells(const LineBufferColumns& columns, int32 lastPixel);
