// JPEG satellite pictures for the cloud map: the picture's size from its
// header, its pixels into a four-channel 8-bit pyramid, and a pixel's
// luminance as the screen would give it, (77 R + 150 G + 28 B) >> 8 (a grey
// picture's pixel counts as R = G = B).
#pragma once

#include "pyramids/PyramidDescriptor.h"

// The size in the header of length bytes of JPEG; false when it cannot be
// read, or when a Huffman-coded picture of that size cannot fit in length
// bytes (a header that promises more than the data can hold is damage, and
// is refused before any pixel memory is taken).
bool JpegPictureSize(const uint8* bytes, int32 length, int32* width, int32* height);

// Decodes the picture into level 0 of picture (kPyrColor32bit, at least its
// size); false when it cannot be decoded whole.
bool JpegIntoColorPyramid(PyramidDescriptor* picture, const uint8* bytes, int32 length);

int32 LuminanceOfColorSample(const PyramidDescriptor* picture, int32 x, int32 y);
