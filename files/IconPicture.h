// The picture of a Finder icon: a picture fitted into a 128 x 128 canvas
// with a soft drop shadow on a transparent ground.
//
// The picture is scaled, keeping its ratio, so that its larger side is 116
// pixels, and centred on the canvas (integer halves). The canvas's alpha is
// the shadow mask: 255 over the picture, fading to 0 around it, reaching
// 2 pixels further below than above. Coordinates are level-0 pixels; rects
// exclude their right and bottom edges.
#pragma once

#include "pyramids/PyramidDescriptor.h"

constexpr int32 kIconSide = 128;
constexpr int32 kIconPictureBound = 116;
constexpr int32 kIconShadowSoftness = 3;

// Scales width and height (in place) so that the larger becomes bound:
// each is bound x side / max(width, height) in integer arithmetic, at least
// 1. Nothing when bound is 0 or less, or either side is 0 or less.
void MakeSnug(int32* width, int32* height, int32 bound);

// Paints level 0 of a kPyrGray8bit mask: 255 inside rect; outside, the
// shadow of the rect moved 2 pixels down, trunc(255 x the product of four
// smooth steps), one per edge, each fading over 3.5 x softness pixels and
// at half strength on its edge.
void PaintRectShadow(PyramidDescriptor* mask, int32 softness, const Rect* rect);

// Draws level 0 of the picture (a colour pyramid of at least 1 x 1 pixel)
// into the canvas (kPyrColor32bit, kIconSide square) with its shadow as the
// alpha; the picture's smaller levels are rebuilt first. Without memory for
// the mask the canvas keeps the alpha of the scaling (255 over the picture,
// 0 elsewhere).
void PaintLovelyPreview(PyramidDescriptor* picture, PyramidDescriptor* canvas);
