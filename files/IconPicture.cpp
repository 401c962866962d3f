/*
 * Fits a picture into an icon canvas and stores a soft shadow in the canvas's alpha.
 * PaintLovelyPreview works out the centred target, clears the canvas, scales the picture in and
 * then paints the shadow for that same target. The shadow has to come last, because scaling writes
 * an alpha of its own.
 */
#include "files/IconPicture.h"

#include <algorithm>
#include <cmath>

#include "core/Rects.h"
#include "pyramids/LevelReduction.h"
#include "pyramids/Painting.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"

namespace {

// 0 below 0, 1 above 1, the cubic a a (3 - 2a) between.
double smoothStep(double a) {
  if (a <= 0.0) return 0.0;
  if (a >= 1.0) return 1.0;
  return a * a * (3.0 - 2.0 * a);
}

// How much shadow a pixel outside the rect gets, 0..1.
double shadowAt(int32 x, int32 y, const Rect& rect, double spread) {
  // Each factor is 0.5 on its edge, 0 half a spread outside and 1 half a spread inside. With
  // softness 3 the spread is 10.5, so the fade ends 5.25 pixels out. The -2 and +1 in the vertical
  // terms move the shadow down: on row rect.bottom + 1, far from the sides of a tall rect, the
  // value is trunc(127.5) = 127.
  return smoothStep((x - rect.left) / spread + 0.5) * smoothStep((rect.right - 1 - x) / spread + 0.5) *
         smoothStep((y - 2 - rect.top) / spread + 0.5) * smoothStep((rect.bottom + 1 - y) / spread + 0.5);
}

bool inside(int32 x, int32 y, const Rect& rect) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// Replaces the canvas's alpha with the shadow of the picture's rect.
void putShadowIntoAlpha(PyramidDescriptor* canvas, const Rect& target) {
  PyramidDescriptor mask{};
  InitPyramidProcs_from_another_pyr(&mask, canvas);
  if (!TryToAllocatePyramid_new(&mask, canvas->levelWidth[0], canvas->levelHeight[0], kPyrGray8bit, kPyrEdgeClamp))
    return;
  PaintRectShadow(&mask, kIconShadowSoftness, &target);
  Copy1ToAlpha4(&mask, canvas, 0);
  DisposePyramidData(&mask);
}

}  // namespace

void MakeSnug(int32* width, int32* height, int32 bound) {
  if (bound <= 0 || *width <= 0 || *height <= 0) return;
  // Taken before either side is overwritten, and in 64 bits so that the products cannot overflow.
  // With bound 116, 400 x 300 becomes 116 x 87, while 1000 x 1 would give a height of 0 and is
  // held at 1.
  int64_t larger = std::max(*width, *height);
  *width = std::max<int32>(1, int32(int64_t(bound) * *width / larger));
  *height = std::max<int32>(1, int32(int64_t(bound) * *height / larger));
}

void PaintRectShadow(PyramidDescriptor* mask, int32 softness, const Rect* rect) {
  double spread = 3.5 * softness;
  for (int32 y = 0; y < mask->levelHeight[0]; ++y)
    for (int32 x = 0; x < mask->levelWidth[0]; ++x) {
      // Just inside an edge the formula is still below 1, so pixels of the rect get 255 directly
      // to keep the picture opaque.
      int32 value = inside(x, y, *rect) ? 255 : int32(std::trunc(shadowAt(x, y, *rect, spread) * 255.0));
      set_pyramid_sample_point1(x, y, mask, 0, value);
    }
}

void PaintLovelyPreview(PyramidDescriptor* picture, PyramidDescriptor* canvas) {
  // Fit the picture into the bound, centred.
  int32 width = picture->levelWidth[0], height = picture->levelHeight[0];
  MakeSnug(&width, &height, kIconPictureBound);
  paint_mipmap_of_pyramid(picture);
  // Rect lists top, left, bottom, right, so the height comes before the width.
  Rect whole{0, 0, int16(canvas->levelHeight[0]), int16(canvas->levelWidth[0])};
  Rect target{0, 0, int16(height), int16(width)};
  CenterAonB(&target, &whole);
  // Transparent ground, the picture, then the shadow as the alpha.
  PaintLevelSolidColor(canvas, 0, 0, 0, 0, 0);
  Rect source{0, 0, int16(picture->levelHeight[0]), int16(picture->levelWidth[0])};
  ScalePyrNicely_TargetAlways4(picture, canvas, &source, &target, 0.5, picture->globals);
  putShadowIntoAlpha(canvas, target);
}
