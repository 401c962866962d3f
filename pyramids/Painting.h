// Whole-image operations on pyramids: copies, scaling, fills, alpha, raw bytes.
//
// The scaling, the copy-or-scale and the raw loading rebuild the target's
// smaller levels themselves; the level copy, the solid fill and the alpha
// copy leave that to their caller. None reports an error: kind mismatches
// and empty overlaps do nothing, and the pixel writers ignore positions
// outside a level.
#pragma once

#include "core/Globals.h"
#include "pyramids/PyramidDescriptor.h"

// Copies the overlap of two levels (both anchored at (0, 0)) through unit
// colours; nothing when the kinds differ. Only colour kinds are written.
void CopyLevelToLevelSlowly(const PyramidDescriptor* source, PyramidDescriptor* target, int32 sourceLevel,
                            int32 targetLevel);

// Scales the whole source image into targetRect of level 0 of a
// kPyrColor32bit target with the filtered samplers, at the level of detail
// log2(source rect width / target rect width) - bias; then rebuilds the
// target's smaller levels. Nothing when a pointer is null.
void ScalePyrNicely_TargetAlways4(const PyramidDescriptor* source, PyramidDescriptor* target, const Rect* sourceRect,
                                  const Rect* targetRect, double bias, const Globals* globals);

// An exact level-0 copy when the sizes match, else a scale with bias 0.5.
void CopyOrScalePyrToPyr(const PyramidDescriptor* source, PyramidDescriptor* target);

// Sets every pixel of a level of a colour pyramid.
void PaintLevelSolidColor(PyramidDescriptor* pyramid, int32 level, int32 c1, int32 c2, int32 c3, int32 c4);

// Puts a kPyrGray8bit level into the alpha of a kPyrColor32bit level over their overlap.
void Copy1ToAlpha4(const PyramidDescriptor* grey, PyramidDescriptor* colour, int32 level);

// Fills level 0 from raw bytes (grey: one byte a pixel; colour: red, green,
// blue, alpha 255) and rebuilds the smaller levels. bytes holds width x
// height (x 3 for colour) bytes.
void CopyRawToPyramid(const uint8* bytes, PyramidDescriptor* pyramid, int32 width, int32 height);
