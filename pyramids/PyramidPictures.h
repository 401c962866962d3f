// Drawing a four-channel 8-bit pyramid level through QuickDraw, and
// recording it as a picture.
//
// One rectangle is painted per pixel, so this serves only small images
// (thumbnails). Alpha is ignored. The picture belongs to the caller, who
// disposes of it with KillPicture.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"
#include "pyramids/PyramidDescriptor.h"

// Paints a kPyrColor32bit level into the current port at (0, 0).
void CopyPyr4ToPaint(const PyramidDescriptor* pyramid, int32 level);
// A picture of the level at its bounding rectangle; null when none can be made.
PicHandle MakePictFromPyr(const PyramidDescriptor* pyramid, int32 level);
