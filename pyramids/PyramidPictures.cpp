/*
 * Paints a pyramid level pixel by pixel with QuickDraw calls; to make a picture, the same painting
 * runs between OpenPicture and ClosePicture, which record it.
 */
#include "pyramids/PyramidPictures.h"

#include "platform/quickdraw/QDPictures.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"

void CopyPyr4ToPaint(const PyramidDescriptor* pyramid, int32 level) {
  if (!pyramid || pyramid->pyrkind != kPyrColor32bit || pyramid->tileCount < 1 || !pyramid->tileTable) return;
  if (level < 0 || level > pyramid->lastLevel) return;
  int32 width = pyramid->levelWidth[level], height = pyramid->levelHeight[level];
  for (int32 x = 0; x < width; ++x)
    for (int32 y = 0; y < height; ++y) {
      int32 c[4];
      get_pyramid_sample_pointColorcall(x, y, pyramid, level, &c[0], &c[1], &c[2], &c[3]);
      // The shift moves an 8-bit value into the high byte of a 16-bit colour component: 255
      // becomes 65280.
      RGBColor color{uint16(c[0] << 8), uint16(c[1] << 8), uint16(c[2] << 8)};
      RGBForeColor(&color);
      Rect pixel{int16(y), int16(x), int16(y + 1), int16(x + 1)};
      PaintRect(&pixel);
    }
}

PicHandle MakePictFromPyr(const PyramidDescriptor* pyramid, int32 level) {
  if (!pyramid) return nullptr;
  Rect frame;
  GetBoundingRectOfPyrLevel(pyramid, level, &frame);
  PicHandle picture = OpenPicture(&frame);
  if (!picture) return nullptr;
  // A level that this call declines to paint still yields a picture, with no pixels drawn.
  CopyPyr4ToPaint(pyramid, level);
  ClosePicture();
  return picture;
}
