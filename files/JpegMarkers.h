// The markers that follow the JFIF header of every JPEG the plug-in writes,
// in this order: a comment with the maker's home-page address (always),
// APP1 EXIF, the APP2 ICC profile chunks and APP13 IPTC (each when given).
//
// They are written right after jpeg_start_compress, which has emitted SOI
// and APP0 and nothing else yet. The context belongs to the caller: the
// profile bytes and the built blocks must outlive the compression.
#pragma once

#include <cstdio>

#include <jpeglib.h>

#include "files/IptcExif.h"

// The largest block an application marker can hold (its length field counts itself).
constexpr int32 kMaxMarkerBlock = 65533;

struct JpegMarkerContext {
  const uint8* icc_profile_data;  // ICC profile to embed, or null
  uint32 icc_profile_length;      // 0 when icc_profile_data is null
  TIPTCThing* iptc_thing;         // built IPTC block (JPEG form) for APP13, or null
  TEXIFThing* exif_thing;         // built EXIF block (JPEG form) for APP1, or null
};

// Writes COM, then APP1, the APP2 chunks and APP13 as the context asks; a
// block that is missing or longer than kMaxMarkerBlock is left out.
void WriteMarkersAfterJFIF(j_compress_ptr cinfo, const JpegMarkerContext* context);

// Bytes the markers of a context add to a stream, so that an output block
// can be sized for them.
size_t MarkerBytes(const JpegMarkerContext* context);
