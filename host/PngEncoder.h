// Writes a document as the bytes of a PNG file, compressing on several threads.
//
// The document's samples must already be as the file stores them: 8-bit, or
// 16-bit big-endian 0..65535 (ImageFiles converts). Each row is stored as
// its differences from the pixel to the left, and the filtered rows are cut
// into segments of whole rows of about segmentBytes each. Every segment is
// deflated on its own, primed with the 32 KiB of filtered data before it so
// that compression stays close to one stream's, and the pieces are joined
// into one zlib stream split over IDAT chunks. The segments depend only on
// the image and segmentBytes, never on the thread count: the file's bytes
// are the same on any number of threads. Memory: the filtered rows of the
// segments in flight, the compressed pieces and the file. Not a reader, and
// not a general PNG writer: no palettes, ancillary chunks or interlacing.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <string>

#include "host/HostImage.h"

// Filtered bytes a segment holds at most, unless a single row is longer.
constexpr size_t kPngSegmentBytes = 128 * 1024;

struct PngEncoding {
  int threads = 1;  // at most this many at once, the calling thread included
  size_t segmentBytes = kPngSegmentBytes;
  // Where the deflate streams take their memory (null: zlib's own), so that
  // tests can make it run out.
  alloc_func zalloc = Z_NULL;
  free_func zfree = Z_NULL;
  voidpf opaque = Z_NULL;
};

// Replaces *bytes with the whole file. On failure *reason says why (a zlib
// error or memory running out on any thread) and *bytes is unspecified.
bool EncodePng(const HostImage& image, const PngEncoding& encoding, std::string* bytes, std::string* reason);
