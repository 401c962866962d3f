#include "host/PngEncoder.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr size_t kIhdrBytes = 13;
constexpr size_t kChunkFrameBytes = 12;  // length, type and CRC around a chunk's data
constexpr size_t kMostIdatBytes = 1 << 20;

// Each row is stored as its differences from the pixel to the left, and
// deflated at a fast level: a few percent larger than trying every filter
// on every row at the default level, for a fifth of the time.
constexpr uint8_t kSubFilter = 1;
constexpr int kDeflateLevel = 3;
constexpr int kRawDeflateWindowBits = -15;  // negative: deflate data with no zlib header or check
constexpr int kDeflateMemLevel = 8;
constexpr size_t kDeflateWindow = 32 * 1024;
// The zlib header our pieces go behind: deflate with a 32 KiB window (0x78),
// the "fast" level class zlib gives levels 2 to 5, and the check bits that
// make the pair a multiple of 31.
constexpr uint8_t kZlibHeader[2] = {0x78, 0x5E};
static_assert((kZlibHeader[0] * 256 + kZlibHeader[1]) % 31 == 0);
constexpr size_t kAdlerBytes = 4;

// zlib counts bytes in 32-bit unsigned ints: longer spans go in pieces.
constexpr size_t kMostZlibPiece = size_t(1) << 30;
// A sync flush ends its block and adds an empty stored block (five bytes)
// after what deflateBound allows for.
constexpr size_t kFlushSlack = 16;

// How the filtered rows are cut into segments.
struct SegmentLayout {
  size_t rowBytes;          // one row's samples
  size_t filteredRowBytes;  // the filter byte and the row's samples
  size_t height;
  size_t rowsPerSegment;
  size_t segments;
  size_t windowRows;  // rows before a segment that hold the dictionary it is primed with

  SegmentLayout(const HostImage& image, size_t segmentBytes)
      : rowBytes(image.rowBytes()), filteredRowBytes(rowBytes + 1), height(size_t(image.height)),
        rowsPerSegment(std::max<size_t>(1, segmentBytes / filteredRowBytes)),
        segments((height + rowsPerSegment - 1) / rowsPerSegment),
        windowRows((kDeflateWindow + filteredRowBytes - 1) / filteredRowBytes) {}
  size_t firstRow(size_t segment) const { return segment * rowsPerSegment; }
  size_t rowCount(size_t segment) const { return std::min(rowsPerSegment, height - firstRow(segment)); }
};

// Filters `count` rows from `first` into `out` (count * filteredRowBytes):
// each row's filter byte, then every byte less the byte one pixel to its
// left (the first pixel's bytes as they are).
void filterRows(const HostImage& image, size_t first, size_t count, uint8_t* out) {
  const size_t rowBytes = image.rowBytes(), pixelBytes = image.pixelBytes();
  for (size_t y = first; y < first + count; ++y, out += rowBytes + 1) {
    const uint8_t* row = image.samples.data() + y * rowBytes;
    out[0] = kSubFilter;
    std::memcpy(out + 1, row, pixelBytes);
    for (size_t i = pixelBytes; i < rowBytes; ++i) out[1 + i] = uint8_t(row[i] - row[i - pixelBytes]);
  }
}

// Deflates `length` bytes at `data` into *out, ending with `flush`
// (Z_SYNC_FLUSH or Z_FINISH); a zlib status other than Z_OK on failure.
int deflateSpan(z_stream* stream, const uint8_t* data, size_t length, int flush, std::vector<uint8_t>* out) {
  out->resize(deflateBound(stream, uLong(length)) + kFlushSlack);
  size_t written = 0, unread = length;
  stream->next_in = const_cast<Bytef*>(data);
  stream->avail_in = 0;
  for (;;) {
    if (stream->avail_in == 0 && unread > 0) {
      stream->avail_in = uInt(std::min(unread, kMostZlibPiece));
      unread -= stream->avail_in;
    }
    if (written == out->size()) out->resize(out->size() * 2);
    stream->next_out = out->data() + written;
    stream->avail_out = uInt(std::min(out->size() - written, kMostZlibPiece));
    const bool allGiven = unread == 0;
    int status = deflate(stream, allGiven ? flush : Z_NO_FLUSH);
    written = size_t(stream->next_out - out->data());
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return status;
    if (!allGiven || stream->avail_in > 0) continue;
    if (flush == Z_FINISH ? status == Z_STREAM_END : stream->avail_out > 0) break;
  }
  out->resize(written);
  return Z_OK;
}

// One segment's share of the file.
struct CompressedSegment {
  std::vector<uint8_t> bytes;  // raw deflate data ending on a byte boundary
  uLong adler = 1;             // adler32 of the segment's filtered rows
  size_t filteredBytes = 0;
  // Why the segment could not be compressed: zlib's own text, or memory
  // running out. Plain flags and static text, so that recording a failure
  // cannot itself fail.
  const char* zlibProblem = nullptr;
  bool outOfMemory = false;
  bool failed() const { return zlibProblem || outOfMemory; }
};

// A thread's deflate stream and the room its segments are filtered into,
// reused from one segment to the next.
class SegmentCompressor {
 public:
  SegmentCompressor(const HostImage& image, const SegmentLayout& layout, const PngEncoding& encoding)
      : image_(image), layout_(layout) {
    stream_.zalloc = encoding.zalloc;
    stream_.zfree = encoding.zfree;
    stream_.opaque = encoding.opaque;
    startStatus_ = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, kRawDeflateWindowBits, kDeflateMemLevel,
                                Z_DEFAULT_STRATEGY);
  }
  ~SegmentCompressor() {
    if (startStatus_ == Z_OK) deflateEnd(&stream_);
  }
  SegmentCompressor(const SegmentCompressor&) = delete;
  SegmentCompressor& operator=(const SegmentCompressor&) = delete;

  // Fills *segment, or its failure.
  void compress(size_t index, CompressedSegment* segment) {
    if (startStatus_ != Z_OK) return fail(startStatus_, segment);
    // The segment's rows, after the rows whose filtered bytes prime the dictionary.
    const size_t first = layout_.firstRow(index), count = layout_.rowCount(index);
    const size_t before = std::min(first, layout_.windowRows);
    filtered_.resize((before + count) * layout_.filteredRowBytes);
    filterRows(image_, first - before, before + count, filtered_.data());
    const uint8_t* rows = filtered_.data() + before * layout_.filteredRowBytes;
    segment->filteredBytes = count * layout_.filteredRowBytes;
    segment->adler = adler32_z(adler32_z(0, Z_NULL, 0), rows, segment->filteredBytes);

    const size_t dictionary = std::min(before * layout_.filteredRowBytes, kDeflateWindow);
    const bool last = index + 1 == layout_.segments;
    int status = deflateReset(&stream_);
    if (status == Z_OK && dictionary > 0) status = deflateSetDictionary(&stream_, rows - dictionary, uInt(dictionary));
    if (status == Z_OK)
      status = deflateSpan(&stream_, rows, segment->filteredBytes, last ? Z_FINISH : Z_SYNC_FLUSH, &segment->bytes);
    if (status != Z_OK) fail(status, segment);
  }

 private:
  void fail(int status, CompressedSegment* segment) const {
    segment->zlibProblem = stream_.msg ? stream_.msg : zError(status);
  }

  const HostImage& image_;
  const SegmentLayout& layout_;
  z_stream stream_{};
  int startStatus_;
  std::vector<uint8_t> filtered_;
};

// Compresses segments, taken in turn from `next`, until none is left or one fails.
void compressSegments(const HostImage& image, const SegmentLayout& layout, const PngEncoding& encoding,
                      std::atomic<size_t>* next, std::vector<CompressedSegment>* segments) noexcept {
  SegmentCompressor compressor(image, layout, encoding);
  for (size_t index; (index = next->fetch_add(1)) < layout.segments;) {
    CompressedSegment& segment = (*segments)[index];
    try {
      compressor.compress(index, &segment);
    } catch (const std::exception&) {
      // Only the buffers' growth throws (bad_alloc, or length_error beyond what can be addressed).
      segment.outOfMemory = true;
    }
    // After a failure every thread stops at its next segment.
    if (segment.failed()) next->store(layout.segments);
  }
}

// Compresses every segment on up to encoding.threads threads, this one included.
std::vector<CompressedSegment> compressAll(const HostImage& image, const SegmentLayout& layout,
                                           const PngEncoding& encoding) {
  std::vector<CompressedSegment> segments(layout.segments);
  std::atomic<size_t> next{0};
  const size_t threads = std::min<size_t>(layout.segments, size_t(std::max(encoding.threads, 1)));
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  try {
    for (size_t t = 1; t < threads; ++t)
      helpers.emplace_back(compressSegments, std::cref(image), std::cref(layout), std::cref(encoding), &next,
                           &segments);
  } catch (...) {
    // A thread the system would not start: the threads running, this one
    // included, take its segments.
  }
  compressSegments(image, layout, encoding, &next, &segments);
  for (std::thread& helper : helpers) helper.join();
  return segments;
}

uint8_t* put32(uint8_t* out, uint32_t value) {
  out[0] = uint8_t(value >> 24);
  out[1] = uint8_t(value >> 16);
  out[2] = uint8_t(value >> 8);
  out[3] = uint8_t(value);
  return out + 4;
}

// Writes a chunk's length and type; the data follows, then closeChunk.
uint8_t* openChunk(uint8_t* out, const char* type, size_t length) {
  out = put32(out, uint32_t(length));
  std::memcpy(out, type, 4);
  return out + 4;
}

// Writes the CRC of the chunk whose type starts at `type` and whose data ends at `end`.
uint8_t* closeChunk(const uint8_t* type, uint8_t* end) {
  return put32(end, uint32_t(crc32_z(crc32_z(0, Z_NULL, 0), type, size_t(end - type))));
}

// Spreads the zlib stream over IDAT chunks of at most kMostIdatBytes as it is appended.
class IdatWriter {
 public:
  IdatWriter(uint8_t* out, size_t streamBytes) : out_(out), unwritten_(streamBytes) {}
  void append(const uint8_t* data, size_t length) {
    while (length > 0) {
      if (room_ == 0) open();
      size_t piece = std::min(length, room_);
      std::memcpy(out_, data, piece);
      out_ += piece, data += piece, length -= piece, room_ -= piece;
      if (room_ == 0) out_ = closeChunk(type_, out_);
    }
  }
  uint8_t* end() const { return out_; }
  static size_t chunks(size_t streamBytes) { return (streamBytes + kMostIdatBytes - 1) / kMostIdatBytes; }

 private:
  void open() {
    room_ = std::min(unwritten_, kMostIdatBytes);
    unwritten_ -= room_;
    type_ = out_ + 4;
    out_ = openChunk(out_, "IDAT", room_);
  }
  uint8_t* out_;
  size_t unwritten_;
  size_t room_ = 0;
  uint8_t* type_ = nullptr;
};

uint8_t* writeHeader(const HostImage& image, uint8_t* out) {
  std::memcpy(out, kPngSignature, sizeof kPngSignature);
  uint8_t* type = out + sizeof kPngSignature + 4;
  out = openChunk(out + sizeof kPngSignature, "IHDR", kIhdrBytes);
  out = put32(out, uint32_t(image.width));
  out = put32(out, uint32_t(image.height));
  const uint8_t colourType = uint8_t((image.colour ? 2 : 0) | (image.alpha ? 4 : 0));
  const uint8_t rest[5] = {uint8_t(image.depth), colourType, 0, 0, 0};  // deflate, adaptive filters, no interlace
  std::memcpy(out, rest, sizeof rest);
  return closeChunk(type, out + sizeof rest);
}

// The whole file from the compressed segments.
void writeFile(const HostImage& image, const std::vector<CompressedSegment>& segments, std::string* bytes) {
  size_t streamBytes = sizeof kZlibHeader + kAdlerBytes;
  uLong adler = adler32_z(0, Z_NULL, 0);
  for (const CompressedSegment& segment : segments) {
    streamBytes += segment.bytes.size();
    adler = adler32_combine(adler, segment.adler, z_off_t(segment.filteredBytes));
  }
  bytes->resize(sizeof kPngSignature + kChunkFrameBytes + kIhdrBytes +
                IdatWriter::chunks(streamBytes) * kChunkFrameBytes + streamBytes + kChunkFrameBytes);
  uint8_t* out = writeHeader(image, reinterpret_cast<uint8_t*>(bytes->data()));
  IdatWriter idat(out, streamBytes);
  idat.append(kZlibHeader, sizeof kZlibHeader);
  for (const CompressedSegment& segment : segments) idat.append(segment.bytes.data(), segment.bytes.size());
  uint8_t check[kAdlerBytes];
  put32(check, uint32_t(adler));
  idat.append(check, sizeof check);  // the adler32 of all filtered rows ends the zlib stream
  out = idat.end();
  closeChunk(out + 4, openChunk(out, "IEND", 0));
}

}  // namespace

bool EncodePng(const HostImage& image, const PngEncoding& encoding, std::string* bytes, std::string* reason) {
  if ((image.depth != 8 && image.depth != 16) || image.width <= 0 || image.height <= 0 ||
      image.samples.size() != image.rowBytes() * size_t(image.height))
    return (*reason = "PNG files hold 8 or 16-bit samples of a non-empty image"), false;
  const SegmentLayout layout(image, std::max<size_t>(encoding.segmentBytes, 1));
  std::vector<CompressedSegment> segments = compressAll(image, layout, encoding);
  for (const CompressedSegment& segment : segments) {
    if (segment.outOfMemory) return (*reason = "not enough memory to encode the image"), false;
    if (segment.zlibProblem)
      return (*reason = std::string("cannot compress the PNG image data: ") + segment.zlibProblem), false;
  }
  writeFile(image, segments, bytes);
  return true;
}
