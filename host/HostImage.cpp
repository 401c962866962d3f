#include "host/HostImage.h"

#include "platform/psapi/PIFilter.h"

HostImage BlankImage(int32_t width, int32_t height, int depth, bool colour, bool alpha) {
  HostImage image;
  image.width = width;
  image.height = height;
  image.depth = depth;
  image.colour = colour;
  image.alpha = alpha;
  image.samples.assign(image.rowBytes() * size_t(height), 0);
  return image;
}

int16_t ImageModeOf(const HostImage& image) {
  switch (image.depth) {
    case 8: return image.colour ? plugInModeRGBColor : plugInModeGrayScale;
    case 16: return image.colour ? plugInModeRGB48 : plugInModeGray16;
    default: return image.colour ? plugInModeRGB96 : plugInModeGray32;
  }
}
