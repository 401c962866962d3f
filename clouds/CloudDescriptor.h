// One real-cloud source: where its picture comes from and how to read it.
//
// The Earth disk's rectangle in the picture (pixels), the grey levels that
// become no cloud and full cloud, the overlay palette indices to heal, the
// picture format, how the address is completed with the date, flags and
// the dark-disk threshold, and the address and display name as C strings.
// The same fields are an entry of the downloadable source list file.
#pragma once

#include "platform/mactypes/MacTypes.h"

constexpr int kCloudSourceCount = 12;
constexpr int kCloudTextBytes = 260;

struct CloudDescriptor {
  float diskLeft;
  float diskWidth;
  float diskTop;
  float diskHeight;
  float blackLevel;  // 0..1
  float whiteLevel;  // 0..1
  int32 healIndexA;  // -1: none
  int32 healIndexB;
  int32 imageFormat;  // 1 GIF, 2 JPEG
  int32 timeMode;     // 0..3
  int32 flags;        // bit 0 repaint overlay pixels, bit 1 find the dark disk
  float darkThreshold;
  int32 reserved[8];
  uint8 valid;  // the entry was present in the list file
  char url[kCloudTextBytes];
  char name[kCloudTextBytes];
};
