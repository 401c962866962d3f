// The four GIF89a slices (16-colour palette) that draw a soft grey drop
// shadow around each thumbnail of the gallery page: above it across the
// whole frame, left and right of it, and below it across the whole frame.
#pragma once

#include <cstddef>

#include "platform/mactypes/MacTypes.h"

struct GalleryFrameSlice {
  const char* fileName;
  const uint8* bytes;
  size_t length;
  int32 width, height;
};

// top.gif 94 x 2, left.gif 3 x 88, right.gif 3 x 88, bottom.gif 94 x 5.
extern const GalleryFrameSlice kGalleryFrameSlices[4];
