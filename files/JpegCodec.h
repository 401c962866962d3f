// Baseline JPEG in memory: level 0 of a four-channel 8-bit pyramid is
// compressed into a block the caller owns, and JPEG data held in memory is
// decoded into level 0 of a one- or four-channel 8-bit pyramid.
//
// Compression uses the plug-in's own quantisation tables and luma sampling
// for the quality's decile (JpegTables.h) with optimised Huffman tables,
// and writes the comment, EXIF, ICC and IPTC markers after the JFIF header
// (JpegMarkers.h). Pictures are at least 16 x 16; pixels beyond the level
// repeat its last column and row. A failed compression reports a byte count
// of 0, never a partial stream. Decoding keeps the part of a picture that
// lies inside the target's level 0 (from its top-left corner) and does the
// work of that part only: the decoder crops the columns and stops after
// level 0's last row. It caps the decoder's memory. A decode that fails part way keeps the rows decoded so
// far. Nothing is ever printed.
#pragma once

#include "files/JpegMarkers.h"
#include "pyramids/PyramidDescriptor.h"

enum JpegCodecResult : int {
  kJpegDone = 0,
  kJpegNoPicture = 1,        // null pyramid, no tiles, or a kind the codec does not serve
  kJpegLibraryFailed = 2,    // the library stopped: block full, data exhausted, malformed stream
  kJpegUnsupportedColor = 4, // neither one nor three colour components
};

constexpr int32 kJpegMinSide = 16;
constexpr int16 kJpegMaxQuality = 99;

// Bytes an output block needs for a width x height picture (each side
// raised to 16) with the markers of context: six bytes a pixel, the
// markers, and room for the library's tables.
size_t JpegBlockCapacity(int32 width, int32 height, const JpegMarkerContext* context);

// Encodes the rect's size (right - left by bottom - top, each at least 16)
// from (0, 0) of level 0 of a kPyrColor32bit pyramid into block. quality is
// held to 0..99. useLibraryQuality takes the library's own tables instead.
// iccLength counts only when iccData is set; iptc and exif (built, JPEG
// form) may be null. *byteCount receives the stream's length, or 0 when
// the result is not kJpegDone (it is left alone for kJpegNoPicture).
int CompressJPEG(const PyramidDescriptor* pyramid, const Rect* rect, uint8* block, int32 blockCapacity,
                 int16 quality, uint8 useLibraryQuality, int32* byteCount, uint32 iccLength, const uint8* iccData,
                 TIPTCThing* iptc, TEXIFThing* exif);

// Decodes dataLength bytes of JPEG into level 0 of a kPyrGray8bit or
// kPyrColor32bit pyramid: grey into colour as (v, v, v, 255), colour into
// grey as (77 r + 150 g + 28 b) >> 8.
int DecompressJPEG(PyramidDescriptor* pyramid, const uint8* data, int32 dataLength);
