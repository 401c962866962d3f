// A tagged JPEG file of a four-channel 8-bit pyramid, as the gallery's
// thumbnails are written: quality 80 with the comment marker, an EXIF block
// naming the product, the host's ICC profile when it offers one it can use,
// and an IPTC block with the product's keywords. The metadata blocks are
// built and freed here.
#pragma once

#include "core/Globals.h"

// Writes the JPEG at the mark of the open data fork refNum; with closeAfter
// set, cuts the fork at its mark and closes it. The first failure (see
// WritePyrToJFIF), or 0.
int32 TagAndWritePyr(const PyramidDescriptor* pyramid, int16 refNum, int32 task, Boolean closeAfter);
