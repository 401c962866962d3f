// Copying 8-bit pixels into the current port, as an image editor's
// display-pixels service does for a plug-in's preview.
//
// The pixels are grey (one sample) or RGB (three, the first three of each
// pixel's samples), colBytes apart within a row and rowBytes apart between
// rows. They land opaque at (top, left) of the current port, shifted by its
// origin; what falls outside the port's canvas is dropped.
#pragma once

#include <cstdint>

#include "platform/mactypes/MacTypes.h"

struct EightBitPixels {
  const uint8_t* base;  // the top-left pixel drawn
  int32 rowBytes;
  int32 colBytes;
  int32 planeBytes;
  int32 width;
  int32 height;
  bool grey;
};

void CopyEightBitPixelsToPort(const EightBitPixels& pixels, int32 top, int32 left);
