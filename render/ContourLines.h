// Contour lines of the hypsometric map.
//
// Each pixel's cell (between it and its upper-left neighbours) is
// classified by marching squares against one contour level; the crossing
// segments are not rasterised: their lengths are spread over the two by two
// pixels nearest each segment's midpoint, into the contour accumulators of
// the current row (slot `current`) and the next row (slot `next`) of the
// line buffer. A cell lying exactly on the level draws nothing.
#pragma once

#include "render/LineBuffer.h"

// Corners a (upper left), b (upper right), c (lower left), d (lower right);
// -2 marks a missing corner. x is the pixel whose cell this is.
void mystery_dot(float a, float b, float c, float d, float level, const LineBufferColumns& columns, int32 x, int32 current,
                 int32 next);

// Spreads the segment (ua, va) - (ub, vb), in the cell's unit coordinates
// (u from left to right, v from top to bottom), over the accumulators.
void draw_Wu_segment(float ua, float va, float ub, float vb, const LineBufferColumns& columns, int32 x, int32 current,
                     int32 next);
