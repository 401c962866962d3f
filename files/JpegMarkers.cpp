/*
 * Writes the metadata markers of a JPEG stream and works out beforehand how many bytes they take.
 * Writing and sizing share the same two tests, writable for the built blocks and hasProfile for
 * the ICC data, so a block that one pass leaves out is not counted by the other. A change to what
 * is written needs the same change in MarkerBytes.
 */
#include "files/JpegMarkers.h"

#include <cstring>

#include "files/HomePage.h"

namespace {

constexpr int kApp1 = JPEG_APP0 + 1;
constexpr int kApp13 = JPEG_APP0 + 13;
constexpr size_t kMarkerOverhead = 4;        // FF xx and the 2-byte length
constexpr size_t kIccChunkHeader = 14;       // "ICC_PROFILE\0", chunk number, chunk count
constexpr size_t kIccChunkBytes = 65519;     // profile bytes per APP2 marker

template <typename Store>
bool writable(const Store* store) {
  return store && store->buffer && store->count > 0 && store->count <= kMaxMarkerBlock;
}

template <typename Store>
size_t blockMarkerBytes(const Store* store) {
  return writable(store) ? size_t(store->count) + kMarkerOverhead : 0;
}

template <typename Store>
void writeBlockMarker(j_compress_ptr cinfo, int marker, const Store* store) {
  if (writable(store)) jpeg_write_marker(cinfo, marker, store->buffer, unsigned(store->count));
}

bool hasProfile(const JpegMarkerContext* context) {
  return context->icc_profile_data && context->icc_profile_length != 0;
}

}  // namespace

void WriteMarkersAfterJFIF(j_compress_ptr cinfo, const JpegMarkerContext* context) {
  jpeg_write_marker(cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(kHomePageURL), unsigned(sizeof kHomePageURL));
  writeBlockMarker(cinfo, kApp1, context->exif_thing);
  if (hasProfile(context)) jpeg_write_icc_profile(cinfo, context->icc_profile_data, context->icc_profile_length);
  writeBlockMarker(cinfo, kApp13, context->iptc_thing);
}

size_t MarkerBytes(const JpegMarkerContext* context) {
  size_t bytes = kMarkerOverhead + sizeof kHomePageURL;
  bytes += blockMarkerBytes(context->exif_thing) + blockMarkerBytes(context->iptc_thing);
  if (hasProfile(context)) {
    // Rounds up, because the library splits a long profile over several APP2 markers: 65519 bytes
    // take one chunk with 18 bytes of framing, 65520 take two with 36.
    size_t chunks = (context->icc_profile_length + kIccChunkBytes - 1) / kIccChunkBytes;
    bytes += context->icc_profile_length + chunks * (kMarkerOverhead + kIccChunkHeader);
  }
  return bytes;
}
