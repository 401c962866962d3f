// The shading's per-column cells in the line buffer.
//
// Pixel x of a row owns column x + 1; column 0 stands for pixel -1, and
// columns 0 .. areaWidth + 1 exist. A column carries, from one row to the
// next, the height and sea-ice field of its pixel in the row before (-2
// when there is none yet) and the two contour accumulators, one per row
// parity. The buffer is sized here: 200 bytes (50 floats) per column,
// taken through RobustNewPtr, so it is the host's when the host offers a
// buffer suite.
#pragma once

#include "core/Globals.h"

constexpr int32 kLineBufferColumnBytes = 200;  // 50 floats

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

// Grows the line buffer to (working-area width + 4) columns when it is
// smaller; the new block is taken before the old one is given back. When it
// cannot be had the result is -128 and there is no line buffer.
void FixBuffersThatDependOnOutputDimensions(Globals* globals);
// Gives the line buffer back; null-safe.
void ReleaseLineBuffer(Globals* globals);
