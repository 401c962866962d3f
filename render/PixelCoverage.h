// The share of a pixel above a threshold, by marching squares.
//
// The cell's corners are a (upper left), b (upper right), c (lower left)
// and d (lower right); values between corners are interpolated along the
// edges. A corner of -2 (a cell without a value yet) counts as d + 0.00001.
// Results outside 0..1 give 0.
#pragma once

#include "platform/mactypes/MacTypes.h"

// The missing-value mark of the line buffer's neighbour cells.
constexpr float kNoNeighbourValue = -2.0f;

float pixelcoverage(float a, float b, float c, float d, float e);
// The same, also giving the case: (a > e) + 2 (b > e) + 4 (c > e) + 8 (d > e).
float pixelcoverage2(float a, float b, float c, float d, float e, int32* cellCase);
