/*
 * Creates zeroed canvases, measures a canvas against the input memory bound before it is made, and
 * maps depth and colour to an image mode.
 */
#include "host/HostImage.h"

#include "host/InputMemory.h"
#include "platform/psapi/PIFilter.h"

HostImage BlankImage(int32_t width, int32_t height, int depth, bool colour, bool alpha) {
  HostImage image;
  image.width = width;
  image.height = height;
  image.depth = depth;
  image.colour = colour;
  image.alpha = alpha;
  // rowBytes() reads the fields set above, so this comes last.
  image.samples.assign(image.rowBytes() * size_t(height), 0);
  return image;
}

std::string CanvasMemoryProblem(int32_t width, int32_t height, int depth, bool colour, bool alpha) {
  // Only the shape is filled in, so nothing is allocated for samples: 1000 x 500 in 16-bit RGB
  // with alpha gives 8000 bytes a row, 4,000,000 in all.
  HostImage shape;
  shape.width = width;
  shape.depth = depth;
  shape.colour = colour;
  shape.alpha = alpha;
  // In 128 bits, so that no product of 32-bit sides overflows.
  unsigned __int128 bytes = static_cast<unsigned __int128>(shape.rowBytes()) * uint64_t(height);
  if (bytes <= InputMemoryBound()) return "";
  std::string planes = std::string(colour ? "RGB" : "grey") + (alpha ? " with alpha" : "");
  return "a " + std::to_string(width) + " x " + std::to_string(height) + " canvas of " + std::to_string(depth) +
         "-bit " + planes + " takes " + std::to_string(uint64_t(bytes)) + " bytes, " + MemoryRefusalReason();
}

int16_t ImageModeOf(const HostImage& image) {
  switch (image.depth) {
    case 8: return image.colour ? plugInModeRGBColor : plugInModeGrayScale;
    case 16: return image.colour ? plugInModeRGB48 : plugInModeGray16;
    // Any depth other than 8 or 16 counts as 32-bit float.
    default: return image.colour ? plugInModeRGB96 : plugInModeGray32;
  }
}
