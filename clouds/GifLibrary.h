// libgd's GIF decoding entries, looked up when a GIF picture first needs them.
//
// libgd brings some sixty image-codec libraries along; linked into the
// module, they were loaded and relocated by every run (about a tenth of a
// second) although only a satellite picture in GIF form uses the decoder.
// The entries are those of gd.h (its macros read the image directly). Not
// a decoder of its own: MassageGIFBytes does the work.
#pragma once

#include <gd.h>

struct GifLibrary {
  decltype(&gdSetErrorMethod) setErrorMethod;
  decltype(&gdImageCreateFromGifPtr) createFromGifPtr;
  decltype(&gdImageDestroy) destroy;
  decltype(&gdImageGetPixel) getPixel;
  decltype(&gdImageSetPixel) setPixel;
  decltype(&gdImageBoundsSafe) boundsSafe;
};

// The entries, or null when libgd or one of them cannot be had.
const GifLibrary* GifDecoder();
