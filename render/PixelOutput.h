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
// never clamped. A row's pixels can share what they have in common
// (PixelOutputRow) rather than work it out for every pixel.
#pragma once

#include <cstddef>

#include "core/Globals.h"
#include "render/DocumentClass.h"

struct PixelOutputExtras {
  float opacity;        // the composite layer's alpha with editable transparency
  float limbCoverage;   // the planet's share of the pixel
};

// x in the output row (clamped into it), row in the working area; the
// pixel's floats are scaled in place.
void Output_a_Pixel_core(int32 x, int32 row, float pixel[4], Globals* globals, const PixelOutputExtras* extras);

// The sample format of a document class.
struct ClassFormat {
  float scale;          // full scale of a sample
  int32 integerMaximum; // 8- and 16-bit only
  float checkerLight;
  float checkerDark;
  int32 sampleBytes;
};

// The destination of one pixel and what is known about the document.
struct PixelDestination {
  const FilterRecord* record;
  DocumentClass documentClass;
  ClassFormat format;
  bool colour;
  bool transparency;
  bool offScreen;    // into the target pyramid
  uint8* out;        // host samples (null off-screen)
  const uint8* in;   // host input samples, or null
  int32 x, row;
};

// What the pixels of one output row share, worked out once for the row:
// the modes, the document's format and the row's place in the host's buffers.
struct PixelOutputRow {
  PixelOutputRow(Globals* globals, int32 row);
  Globals* globals;
  int32 renderMode;
  int32 layerMode;
  int32 lastPixel;         // x is clamped into 0 .. lastPixel
  PixelDestination first;  // of the row's pixel 0
  size_t outPixelBytes;
  size_t inPixelBytes;
};

// Output_a_Pixel_core for pixel x of the row.
void OutputPixelInRow(const PixelOutputRow& row, int32 x, float pixel[4], const PixelOutputExtras* extras);
