/*
 * Builds the IPTC and EXIF blocks in memory. buildBlock runs the same put routine twice, first
 * with a Sink that only counts and then with one that stores into a buffer of sufficient size. A
 * store has to be initialised first, since a leftover buffer pointer would make the build return
 * 0, and keywords must be added before building to appear in the block.
 */
#include "files/IptcExif.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Clock.h"
#include "files/HomePage.h"
#include "files/StringHelpers.h"

namespace {

constexpr char kProductWord[] = "Kesmara";
constexpr char kCaption[] = "Made with Kesmara";
constexpr char kIPTCPrefix[] = "Photoshop 3.0";  // written with its NUL: 14 bytes
constexpr uint8 kEXIFPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16 kIPTCResourceID = 1028;
constexpr uint16 kSoftwareTag = 0x0131;
constexpr uint16 kTiffASCII = 2;
// Counted from the "MM" mark, not from the JPEG prefix: 8 header bytes, 2 for the entry count, 12
// for the entry and 4 for the next-directory offset make 26.
constexpr uint32 kSoftwareValueOffset = 26;

// Where the bytes of a block go: counted only, or also stored at the cursor.
struct Sink {
  uint8* cursor;
  int32 count;
  bool measure;
};

void put(Sink* sink, uint8 byte) {
  // A measuring sink never touches its cursor, which may therefore be null.
  if (!sink->measure) *sink->cursor++ = byte;
  ++sink->count;
}

void putBytes(Sink* sink, const void* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) put(sink, static_cast<const uint8*>(bytes)[i]);
}

void put16(Sink* sink, uint32 value) {
  put(sink, uint8(value >> 8));
  put(sink, uint8(value));
}

void put32(Sink* sink, uint32 value) {
  put16(sink, value >> 16);
  put16(sink, value);
}

// One record-2 dataset: 1C 02, its number, a 2-byte length, the data.
void putDataset(Sink* sink, uint8 number, const void* data, size_t length) {
  put(sink, 0x1C);
  put(sink, 0x02);
  put(sink, number);
  put16(sink, uint32(length));
  putBytes(sink, data, length);
}

// The dataset carries its own length, so the text goes in without its NUL.
void putTextDataset(Sink* sink, uint8 number, const char* text) { putDataset(sink, number, text, std::strlen(text)); }

void putIPTCDatasets(Sink* sink, const TIPTCThing* store) {
  const uint8 recordVersion[2] = {0x00, 0x02};
  putDataset(sink, 0, recordVersion, sizeof recordVersion);
  putTextDataset(sink, 115, kHomePageURL);
  int32 year = 0, month = 0, day = 0, hour = 0;
  // The date is UTC and can differ from the user's local day. It is read again on each pass, but a
  // four-digit year always gives eight characters, so a change of day between measuring and
  // writing does not alter the length.
  UTCYearMonthDayHour(&year, &month, &day, &hour);
  char date[32];
  std::snprintf(date, sizeof date, "%04d%02d%02d", int(year), int(month), int(day));
  putTextDataset(sink, 55, date);
  putTextDataset(sink, 120, kCaption);
  putTextDataset(sink, 25, kProductWord);
  for (int32 i = 0; i < store->keywordCount; ++i) putTextDataset(sink, 25, store->keywords[i]);
  // The parity is that of sink->count, so the sink must start at 0 with the first dataset; both
  // callers pass such a sink.
  if (sink->count & 1) put(sink, 0);
}

void putIPTCBlock(Sink* sink, TIPTCThing* store, bool jpegForm) {
  if (jpegForm) putBytes(sink, kIPTCPrefix, sizeof kIPTCPrefix);
  putBytes(sink, "8BIM", 4);
  put16(sink, kIPTCResourceID);
  put16(sink, 0);  // empty name
  // The length stands before the data, so the datasets are measured here first; measuring leaves
  // the store's cursor and count alone.
  put32(sink, uint32(append_all_iptc_tags(store, true)));
  // A fresh count keeps the prefix and resource header out of the padding test; the cursor and
  // count are then carried back to the outer sink.
  Sink datasets{sink->cursor, 0, sink->measure};
  putIPTCDatasets(&datasets, store);
  sink->cursor = datasets.cursor;
  sink->count += datasets.count;
}

void putEXIFBlock(Sink* sink, TEXIFThing*, bool jpegForm) {
  if (jpegForm) putBytes(sink, kEXIFPrefix, sizeof kEXIFPrefix);
  putBytes(sink, "MM", 2);
  put16(sink, 42);
  put32(sink, 8);  // first directory
  put16(sink, 1);  // one entry
  put16(sink, kSoftwareTag);
  put16(sink, kTiffASCII);
  // The length is 8 with the NUL. A TIFF entry holds at most 4 value bytes itself, so the text
  // goes after the directory and the entry gives its offset.
  put32(sink, uint32(sizeof kProductWord));  // with its NUL
  put32(sink, kSoftwareValueOffset);
  put32(sink, 0);  // no next directory
  putBytes(sink, kProductWord, sizeof kProductWord);
}

// Measures, then (unless measuring only) allocates and writes a store's block.
template <typename Store>
int32 buildBlock(Store* store, bool jpegForm, bool measureOnly, void (*write)(Sink*, Store*, bool)) {
  // Refusing a store that already has a block keeps that block from being lost and its memory
  // leaked.
  if (!store || store->buffer) return 0;
  Sink measure{nullptr, 0, true};
  write(&measure, store, jpegForm);
  if (measureOnly) return measure.count;
  size_t capacity = size_t(measure.count > kMetadataBlockCapacity ? measure.count : kMetadataBlockCapacity);
  auto* block = static_cast<uint8*>(std::malloc(capacity));
  // The store is still unchanged here, so disposing of it later frees nothing.
  if (!block) return 0;
  store->buffer = store->cursor = block;
  Sink sink{block, 0, false};
  write(&sink, store, jpegForm);
  store->cursor = sink.cursor;
  store->count = sink.count;
  return store->count;
}

template <typename Store>
void disposeBlock(Store* store, int32 keep) {
  if (!store || keep == 1) return;
  std::free(store->buffer);
  // Clearing the pointers makes a second dispose harmless and lets the store be built again.
  store->buffer = store->cursor = nullptr;
  store->count = 0;
}

}  // namespace

void InitIPTC(TIPTCThing* store) {
  if (!store) return;
  std::memset(store, 0, sizeof *store);
}

void AddIPTCKeyword(TIPTCThing* store, const char* text) {
  if (!store || !text) return;
  size_t length = std::strlen(text);
  if (length == 0 || length >= size_t(kIPTCKeywordBytes)) return;
  if (store->keywordCount < 0 || store->keywordCount >= kIPTCMaxKeywords) return;
  // Only the length of the new text is compared, so the order of adding matters: "HDR" is dropped
  // after "hdr image", but "hdr image" is kept after "HDR".
  for (int32 i = 0; i < store->keywordCount; ++i)
    if (AMatchesB_nocase(text, store->keywords[i], int16(length), 0)) return;
  std::memcpy(store->keywords[store->keywordCount++], text, length + 1);
}

int32 build_IPTC_resource(TIPTCThing* store, Boolean jpegForm, Boolean measureOnly) {
  return buildBlock(store, jpegForm, measureOnly, putIPTCBlock);
}

int32 append_all_iptc_tags(TIPTCThing* store, Boolean measureOnly) {
  if (!store) return 0;
  // A store without a cursor is only counted, never written through null. When writing, the cursor
  // needs room for the length a measuring call returns.
  Sink sink{store->cursor, 0, bool(measureOnly) || !store->cursor};
  putIPTCDatasets(&sink, store);
  if (!sink.measure) {
    store->cursor = sink.cursor;
    store->count += sink.count;
  }
  return sink.count;
}

void dispose_IPTC_resource_memory(TIPTCThing* store, int32 keep) { disposeBlock(store, keep); }

void InitEXIF(TEXIFThing* store) {
  if (!store) return;
  std::memset(store, 0, sizeof *store);
}

int32 build_EXIF_resource(TEXIFThing* store, Boolean jpegForm, Boolean measureOnly) {
  return buildBlock(store, jpegForm, measureOnly, putEXIFBlock);
}

void dispose_EXIF_resource_memory(TEXIFThing* store, int32 keep) { disposeBlock(store, keep); }

void AddTaskSpecificKeywords(TIPTCThing* store, int32 documentBytesPerChannel, int32) {
  if (!store || documentBytesPerChannel != 4) return;
  AddIPTCKeyword(store, "HDR");
  AddIPTCKeyword(store, "high dynamic range");
}

void AddSettingsSpecificKeywords(TIPTCThing* store, const Globals* globals) {
  const TParameters* parameters = globals ? ParametersOf(globals) : nullptr;
  if (!store || !parameters) return;
  if (parameters->realClouds) AddIPTCKeyword(store, "realclouds");
  // The first layer mode adds no keyword. A name that AddIPTCKeyword refuses, such as one of 50
  // characters or more, is left out silently.
  if (parameters->layerMode >= kFirstLayerMode + 1) AddIPTCKeyword(store, LayerModeName(parameters->layerMode));
}
