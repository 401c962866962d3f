// GIF satellite pictures for the cloud map: the size of the picture libgd
// decodes (a file's first image), read from the file's blocks before any
// pixel memory is taken.
//
// libgd fills every pixel its LZW data does not reach with palette index 0,
// so a file cut short, or a header that declares more pixels than its data
// can code, would come out as a (mostly) blank map at the declared size.
// GifPictureSize therefore walks every block of the file up to its trailer
// and bounds the image by the bytes that carry it: an LZW code of w bits
// (at most 12) stands for at most 2^w pixels, so a byte of image data codes
// at most 8 * 4096 / 12 of them.
#pragma once

#include <cstdint>

#include "core/Globals.h"

// The width and height of the first image in length bytes of GIF; false
// when a block runs past the end or the trailer is missing (the file is not
// whole), when the logical screen or the image holds more than mostPixels
// pixels, when the image lies outside the screen, has no colour table or
// is empty, or when its pixels cannot all come out of its data.
bool GifPictureSize(const uint8* bytes, int32 length, int64_t mostPixels, int32* width, int32* height);
