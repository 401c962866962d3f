// A libgd picture as GIF file bytes, for tests and seeds that make their own
// satellite pictures. The picture is destroyed.
#pragma once

#include <gd.h>

#include <string>

inline std::string GifBytesOf(gdImagePtr image) {
  int size = 0;
  auto* bytes = static_cast<char*>(gdImageGifPtr(image, &size));
  std::string gif(bytes, size_t(size));
  gdFree(bytes);
  gdImageDestroy(image);
  return gif;
}

// A 64 x 64 satellite picture: 256 greys in a ramp from left to right.
inline std::string GreyRampGif64() {
  gdImagePtr image = gdImageCreate(64, 64);
  for (int i = 0; i < 256; ++i) gdImageColorAllocate(image, i, i, i);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) gdImageSetPixel(image, x, y, x * 4);
  return GifBytesOf(image);
}
