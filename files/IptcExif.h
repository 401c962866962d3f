// The two metadata blocks that exported pictures carry: an IPTC block
// (image resource 1028 holding record-2 datasets: version, source, date,
// caption, keywords) and an EXIF block (a big-endian TIFF header with one
// entry, the Software tag).
//
// Each block has a JPEG form, which begins with the prefix its application
// marker expects ("Photoshop 3.0\0" for APP13, "Exif\0\0" for APP1), and a
// PSD form without it. Builders measure or write with the same code, so the
// measured length always equals the written one. A store lives on its
// caller's stack; its block is built at most once, belongs to the store and
// must outlive whatever embeds it; the dispose call frees it.
#pragma once

#include "core/Globals.h"
#include "platform/mactypes/MacTypes.h"

constexpr int32 kMetadataBlockCapacity = 1000;
constexpr int32 kIPTCKeywordSlots = 20;
constexpr int32 kIPTCMaxKeywords = 19;
constexpr int32 kIPTCKeywordBytes = 50;  // a keyword holds at most 49 characters and its NUL

struct TIPTCThing {
  int32 count;    // bytes written into the block so far
  uint8* buffer;  // the built block, null until built
  uint8* cursor;  // write position while building
  char keywords[kIPTCKeywordSlots][kIPTCKeywordBytes];
  int32 keywordCount;
};

struct TEXIFThing {
  int32 count;
  uint8* buffer;
  uint8* cursor;
};

// No block, no keywords; a null store is ignored.
void InitIPTC(TIPTCThing* store);
// Stores a copy of text unless it is null, empty or 50 characters or
// longer, the store is full (19) or a stored keyword begins with text, in
// any letter case.
void AddIPTCKeyword(TIPTCThing* store, const char* text);

// measureOnly: the block's length, nothing allocated. Otherwise builds the
// block (at least 1000 bytes, more when the keywords need it) and returns
// its length, also in store->count. 0 for a null store, an already built
// block, or no memory.
int32 build_IPTC_resource(TIPTCThing* store, Boolean jpegForm, Boolean measureOnly);
// The datasets and their pad byte at the cursor (only counted when
// measuring); their length.
int32 append_all_iptc_tags(TIPTCThing* store, Boolean measureOnly);
// Frees the block unless keep is 1.
void dispose_IPTC_resource_memory(TIPTCThing* store, int32 keep);

void InitEXIF(TEXIFThing* store);
int32 build_EXIF_resource(TEXIFThing* store, Boolean jpegForm, Boolean measureOnly);
void dispose_EXIF_resource_memory(TEXIFThing* store, int32 keep);

// "HDR" and "high dynamic range" when a document is exported at 4 bytes per
// channel; documentBytesPerChannel is 0 when no document is exported (the
// JPEG thumbnails). The task code is not used.
void AddTaskSpecificKeywords(TIPTCThing* store, int32 documentBytesPerChannel, int32 task);
// "realclouds" when real clouds are on, then the output layer's name for layer modes 2 to 14.
void AddSettingsSpecificKeywords(TIPTCThing* store, const Globals* globals);
