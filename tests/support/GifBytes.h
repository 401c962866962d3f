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
