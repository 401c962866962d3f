// Storing one shaded pixel in the document's sample format.
//
// The shading hands over four floats in units of full scale (red, green,
// blue, alpha 1). By render mode the pixel goes into the host's output row
// (final render), into the host's proxy buffer over an 8 x 8 checkerboard
// under the selection mask (dialog preview), or into the off-screen target
// pyramid (exports). By layer mode the alpha plane is opaque (maps), the
// composite layer's own opacity (editable transparency), or the planet is
// laid over the source image by its limb coverage. 8- and 16-bit samples
// are whole numbers clamped to the class maximum; 32-bit samples are floats,
// never clamped.
#pragma once

#include "core/Globals.h"

struct PixelOutputExtras {
  float opacity;        // the composite layer's alpha with editable transparency
  float limbCoverage;   // the planet's share of the pixel
};

// x in the output row (clamped into it), row in the working area; the
// pixel's floats are scaled in place.
void Output_a_Pixel_core(int32 x, int32 row, float pixel[4], Globals* globals, const PixelOutputExtras* extras);
