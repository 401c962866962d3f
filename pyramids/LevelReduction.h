// Building a pyramid's smaller levels from level 0.
//
// Each pixel (x, y) of level L+1 weighs the 6 x 6 block of level L at
// columns 2x-2..2x+3 and rows 2y-2..2y+3 with a fixed 32-tap kernel (the
// outer product of 1/4, 4, 16, 16, 4, 1/4 without its corners, summing to
// 1640), reading clamped coordinates. Integer kinds scale the sum by 1/1630,
// which brightens each level slightly; float kinds by 1/1640. Slopes use a
// 2 x 2 box; kPyrGray16bitUnit levels are left alone. Whoever changes level
// 0 rebuilds the smaller levels before the pyramid is sampled.
#pragma once

#include "pyramids/PyramidDescriptor.h"

// Computes the pixels of level L+1 inside rect (level L+1 pixels, bottom and
// right exclusive) from level L; the rect is clipped in place first. Nothing
// when L+1 is past the last level or the pyramid holds no tiles.
void UpdateNextSmallerLevel_core(PyramidDescriptor* pyramid, int32 level, Rect* rect);

// Rebuilds every level after level 0, each from the freshly made one before it.
PyramidDescriptor* paint_mipmap_of_pyramid(PyramidDescriptor* pyramid);
