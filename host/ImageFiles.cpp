#include "host/ImageFiles.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "host/AtomicFile.h"
#include "host/BoundedInput.h"
#include "host/ImageFileBounds.h"
#include "host/HostThreads.h"
#include "host/PngEncoder.h"
#include "host/TiffLibrary.h"

namespace {

// ---------------------------------------------------------------------------
// Sample encoding shared by both formats.

// 16-bit documents run 0..32768 and 16-bit files 0..65535; both directions
// round to the nearest value, so every document value survives a round trip.
uint16_t documentFromFile16(uint32_t value) { return uint16_t((value * 32768u + 32767u) / 65535u); }
uint16_t fileFromDocument16(uint32_t value) { return uint16_t((std::min(value, 32768u) * 65535u + 16384u) / 32768u); }

uint16_t getU16(const uint8_t* p, std::endian order) {
  return order == std::endian::big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}
void putU16(uint8_t* p, uint16_t value, std::endian order) {
  uint8_t high = uint8_t(value >> 8), low = uint8_t(value);
  p[0] = order == std::endian::big ? high : low;
  p[1] = order == std::endian::big ? low : high;
}

// Rewrites every 16-bit sample in place from one scale and byte order to the
// other; 8-bit and float samples are the same in the document and the file.
void recode16(HostImage* image, std::endian from, std::endian to, uint16_t (*convert)(uint32_t)) {
  if (image->depth != 16) return;
  for (size_t i = 0; i + 1 < image->samples.size(); i += 2)
    putU16(&image->samples[i], convert(getU16(&image->samples[i], from)), to);
}

// A copy of the document holding samples as the file stores them, for the
// codecs that need them changed (16-bit) or alter the rows they write (TIFF).
HostImage encodedForFile(const HostImage& image, std::endian order) {
  HostImage encoded = image;
  recode16(&encoded, std::endian::native, order, fileFromDocument16);
  return encoded;
}

void decodeFromFile(HostImage* image, std::endian order) {
  recode16(image, order, std::endian::native, documentFromFile16);
}

// Whether a file of fileBytes, whose data expands at most ratio-fold, can
// hold pixels of bytesPerPixel each: an image or block larger than that
// cannot be in the file, and is refused before its memory is taken. In 128
// bits, so that no product of 32-bit sides overflows.
bool fileCanHold(uint64_t pixels, uint64_t bytesPerPixel, size_t fileBytes, uint64_t ratio) {
  using Wide = unsigned __int128;
  return Wide(pixels) * bytesPerPixel <= Wide(fileBytes) * ratio;
}

// Deflate's longest code (a 258-byte match in two bits or so) bounds its
// expansion at 1032-fold; PNG and Deflate-compressed TIFF files share it.
constexpr uint64_t kDeflateMaxExpansion = 1032;

// what: "image", or the strip or tile a TIFF file declares.
std::string tooSmallFor(size_t fileBytes, uint64_t width, uint64_t height, const char* what) {
  return "not enough image data: " + std::to_string(fileBytes) + " bytes cannot hold a " + std::to_string(width) +
         " x " + std::to_string(height) + " " + what;
}

// Writes into a growing file image, zero-filling any gap before `position`.
// False instead of throwing: the callers are libtiff callbacks, which must
// not be unwound through.
bool writeAt(std::string* bytes, size_t position, const void* data, size_t length) noexcept {
  try {
    if (bytes->size() < position + length) bytes->resize(position + length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::memcpy(bytes->data() + position, data, length);
  return true;
}

// ---------------------------------------------------------------------------
// PNG, read through libpng and written by PngEncoder. libpng reports errors
// by longjmp back to the setjmp of the calling function; every function that
// calls setjmp below holds only plain pointers, so the jump never skips a
// destructor.

constexpr size_t kPngSignatureBytes = 8;

// The bytes libpng reads from and where its error handler leaves its message.
struct PngStream {
  const std::string* input = nullptr;
  size_t position = 0;
  char message[256] = "";
};

[[noreturn]] void keepPngError(png_structp png, png_const_charp message) {
  PngStream* stream = static_cast<PngStream*>(png_get_error_ptr(png));
  std::snprintf(stream->message, sizeof stream->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings (unknown chunks, odd colour profiles) do not stop a load,
// so they are dropped rather than printed.
void ignorePngWarning(png_structp, png_const_charp) {}

void readPngBytes(png_structp png, png_bytep data, size_t length) {
  PngStream* stream = static_cast<PngStream*>(png_get_io_ptr(png));
  if (stream->input->size() - stream->position < length) png_error(png, "the file is cut short");
  std::memcpy(data, stream->input->data() + stream->position, length);
  stream->position += length;
}

// libpng's read structures, freed whichever way the work ends.
class PngSession {
 public:
  explicit PngSession(PngStream* stream) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, stream, keepPngError, ignorePngWarning);
    info_ = png_ ? png_create_info_struct(png_) : nullptr;
  }
  ~PngSession() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngSession(const PngSession&) = delete;
  PngSession& operator=(const PngSession&) = delete;
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

std::vector<png_bytep> rowPointers(HostImage* image) {
  std::vector<png_bytep> rows(size_t(image->height));
  for (int32_t y = 0; y < image->height; ++y) rows[size_t(y)] = image->sampleAddress(0, y, 0);
  return rows;
}

// A filter area is described with 16-bit rectangles, so documents are limited in size.
std::string sideProblem(uint64_t width, uint64_t height) {
  return "the image is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; documents are limited to " + std::to_string(kMaxImageSide) + " pixels a side";
}

struct PngShape {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, channels = 0;
  size_t rowBytes = 0;
};

// Reads the header and asks libpng to expand palettes, low bit depths and
// transparency chunks, so rows arrive as 8 or 16-bit grey/RGB with optional alpha.
bool readPngShape(png_structp png, png_infop info, PngShape* shape) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_sig_bytes(png, kPngSignatureBytes);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  shape->width = png_get_image_width(png, info);
  shape->height = png_get_image_height(png, info);
  shape->bitDepth = png_get_bit_depth(png, info);
  shape->channels = png_get_channels(png, info);
  shape->rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool readPngRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

bool pngFailure(const PngStream& stream, const char* what, std::string* reason) {
  *reason = std::string(what) + ": " + (stream.message[0] ? stream.message : "out of memory");
  return false;
}

bool decodePng(const std::string& bytes, HostImage* image, std::string* reason) {
  if (bytes.size() < kPngSignatureBytes ||
      png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, kPngSignatureBytes) != 0)
    return (*reason = "not a PNG file"), false;
  PngStream stream{&bytes, kPngSignatureBytes};
  PngSession session(&stream);
  PngShape shape;
  if (!session.info()) return pngFailure(stream, "cannot read the PNG file", reason);
  png_set_read_fn(session.png(), &stream, readPngBytes);
  if (!readPngShape(session.png(), session.info(), &shape))
    return pngFailure(stream, "cannot read the PNG header", reason);
  if (shape.width > uint32_t(kMaxImageSide) || shape.height > uint32_t(kMaxImageSide))
    return (*reason = sideProblem(shape.width, shape.height)), false;
  if (!fileCanHold(shape.height, shape.rowBytes, bytes.size(), kDeflateMaxExpansion))
    return (*reason = tooSmallFor(bytes.size(), shape.width, shape.height, "image")), false;
  *reason = CanvasMemoryProblem(int32_t(shape.width), int32_t(shape.height), shape.bitDepth, shape.channels >= 3,
                                shape.channels % 2 == 0);
  if (!reason->empty()) return false;
  *image = BlankImage(int32_t(shape.width), int32_t(shape.height), shape.bitDepth, shape.channels >= 3,
                      shape.channels % 2 == 0);
  // libpng fills each row pointer with rowBytes bytes: they must fit the document's rows.
  if (shape.rowBytes != image->rowBytes()) return (*reason = "unexpected PNG row layout"), false;
  std::vector<png_bytep> rows = rowPointers(image);
  if (!readPngRows(session.png(), rows.data())) return pngFailure(stream, "cannot read the PNG pixels", reason);
  decodeFromFile(image, std::endian::big);
  return true;
}

bool encodePng(const HostImage& image, std::string* bytes, std::string* reason) {
  // 16-bit samples are written from a copy in the file's scale and byte
  // order; 8-bit ones are the file's samples as they stand.
  HostImage recoded;
  if (image.depth == 16) recoded = encodedForFile(image, std::endian::big);
  PngEncoding encoding;
  encoding.threads = HostThreadCount();
  return EncodePng(image.depth == 16 ? recoded : image, encoding, bytes, reason);
}

// ---------------------------------------------------------------------------
// TIFF. libtiff reports through process-wide handlers; ours collect the
// errors of the current thread's work so they can go into our message, and
// drop warnings (unknown tags and the like) instead of printing them. The
// library is opened when a TIFF file is first loaded or saved; decodeTiff and
// encodeTiff make sure it is there before anything below calls libtiff().

const TiffLibrary& libtiff() { return *TiffEntries(); }

// Whether libtiff is there; why not in *reason.
bool tiffLibraryOpened(std::string* reason) {
  if (TiffEntries()) return true;
  *reason = TiffLibraryMissing();
  return false;
}

// A fixed buffer, so that the handler, called from inside libtiff, never throws.
thread_local char tiffErrors[1024];

// The name our in-memory streams give libtiff, which puts it before some messages.
constexpr char kTiffStreamName[] = "image";

void keepTiffError(const char*, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  const size_t nameLength = sizeof kTiffStreamName - 1;
  const char* message = text;
  if (std::strncmp(text, kTiffStreamName, nameLength) == 0 && std::strncmp(text + nameLength, ": ", 2) == 0)
    message += nameLength + 2;
  size_t used = std::strlen(tiffErrors);
  std::snprintf(tiffErrors + used, sizeof tiffErrors - used, "%s%s", used > 0 ? "; " : "", message);
}

void ignoreTiffWarning(const char*, const char*, va_list) {}

bool installTiffHandlers() {
  libtiff().SetErrorHandler(keepTiffError);
  libtiff().SetWarningHandler(ignoreTiffWarning);
  return true;
}

// Silences libtiff for the lifetime of one load or save and gathers its errors.
class TiffDiagnostics {
 public:
  TiffDiagnostics() {
    static const bool installed = installTiffHandlers();
    (void)installed;
    tiffErrors[0] = '\0';
  }
  // Fails with `what`, followed by whatever libtiff said about it.
  bool fail(const std::string& what, std::string* reason) const {
    *reason = tiffErrors[0] ? what + ": " + tiffErrors : what;
    return false;
  }
};

// A TIFF file held in memory, as libtiff's client procedures see it: the
// bytes being read, or the bytes being written when `output` is set.
struct TiffStream {
  std::string_view input;
  std::string* output = nullptr;
  toff_t position = 0;
  std::string_view bytes() const { return output ? std::string_view(*output) : input; }
};

tmsize_t readTiffBytes(thandle_t handle, void* data, tmsize_t length) {
  TiffStream* stream = static_cast<TiffStream*>(handle);
  std::string_view bytes = stream->bytes();
  if (length < 0) return -1;
  // A read at or past the end gives no bytes, as a file does; libtiff then
  // reports the short read.
  if (stream->position >= bytes.size()) return 0;
  size_t count = std::min(size_t(length), size_t(bytes.size() - stream->position));
  std::memcpy(data, bytes.data() + stream->position, count);
  stream->position += count;
  return tmsize_t(count);
}

tmsize_t writeTiffBytes(thandle_t handle, void* data, tmsize_t length) {
  TiffStream* stream = static_cast<TiffStream*>(handle);
  if (!stream->output || length < 0 || !writeAt(stream->output, size_t(stream->position), data, size_t(length)))
    return -1;
  stream->position += toff_t(length);
  return length;
}

toff_t seekTiffBytes(thandle_t handle, toff_t offset, int whence) {
  TiffStream* stream = static_cast<TiffStream*>(handle);
  toff_t base = whence == SEEK_CUR ? stream->position : whence == SEEK_END ? stream->bytes().size() : 0;
  return stream->position = base + offset;
}

int closeTiffBytes(thandle_t) { return 0; }
toff_t sizeOfTiffBytes(thandle_t handle) { return static_cast<TiffStream*>(handle)->bytes().size(); }
int mapNoTiffBytes(thandle_t, void**, toff_t*) { return 0; }
void unmapNoTiffBytes(thandle_t, void*, toff_t) {}

struct TiffCloser {
  void operator()(TIFF* tiff) const { libtiff().Close(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle openTiff(TiffStream* stream, const char* mode) {
  return TiffHandle(libtiff().ClientOpen(kTiffStreamName, mode, stream, readTiffBytes, writeTiffBytes, seekTiffBytes,
                                   closeTiffBytes, sizeOfTiffBytes, mapNoTiffBytes, unmapNoTiffBytes));
}

// The sample types we read and write, with the predictor that suits each.
struct TiffSampleKind {
  int depth;
  uint16_t sampleFormat;
  uint16_t predictor;
};
constexpr TiffSampleKind kTiffSampleKinds[] = {
    {8, SAMPLEFORMAT_UINT, PREDICTOR_HORIZONTAL},
    {16, SAMPLEFORMAT_UINT, PREDICTOR_HORIZONTAL},
    {32, SAMPLEFORMAT_IEEEFP, PREDICTOR_FLOATINGPOINT},
};

const TiffSampleKind* tiffSampleKind(int depth) {
  for (const TiffSampleKind& kind : kTiffSampleKinds)
    if (kind.depth == depth) return &kind;
  return nullptr;
}

// The compression schemes we read, each with the most its data can expand:
// PackBits repeats one byte up to 128 times for two; LZW's strings grow by
// one byte a code, which over a full 12-bit table comes to under 1400-fold.
struct TiffCompression {
  uint16_t scheme;
  uint64_t maxExpansion;
};
constexpr TiffCompression kTiffCompressions[] = {
    {COMPRESSION_NONE, 1},
    {COMPRESSION_PACKBITS, 64},
    {COMPRESSION_LZW, 1400},
    {COMPRESSION_ADOBE_DEFLATE, kDeflateMaxExpansion},
    {COMPRESSION_DEFLATE, kDeflateMaxExpansion},
};

const TiffCompression* tiffCompression(uint16_t scheme) {
  for (const TiffCompression& compression : kTiffCompressions)
    if (compression.scheme == scheme) return &compression;
  return nullptr;
}

// What the first directory of a TIFF file says about its pixels.
struct TiffLayout {
  uint32_t width = 0, height = 0;
  uint16_t samplesPerPixel = 0, bitsPerSample = 0, sampleFormat = 0;
  uint16_t photometric = 0, planarConfig = 0, compression = 0;
  uint16_t extraCount = 0;
  uint16_t* extraTypes = nullptr;
  bool tiled = false;
  uint32_t blockWidth = 0, blockHeight = 0;  // of one tile, or of one strip
  int colourPlanes() const { return photometric == PHOTOMETRIC_RGB ? 3 : 1; }
  int extraSamples() const { return int(samplesPerPixel) - colourPlanes(); }
};

bool readTiffBlockSize(TIFF* tiff, TiffLayout* layout) {
  if (layout->tiled)
    return libtiff().GetField(tiff, TIFFTAG_TILEWIDTH, &layout->blockWidth) &&
           libtiff().GetField(tiff, TIFFTAG_TILELENGTH, &layout->blockHeight);
  layout->blockWidth = layout->width;
  if (!libtiff().GetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &layout->blockHeight)) return false;
  layout->blockHeight = std::min(layout->blockHeight, layout->height);
  return true;
}

bool readTiffLayout(TIFF* tiff, TiffLayout* layout) {
  layout->tiled = libtiff().IsTiled(tiff);
  return libtiff().GetField(tiff, TIFFTAG_IMAGEWIDTH, &layout->width) &&
         libtiff().GetField(tiff, TIFFTAG_IMAGELENGTH, &layout->height) &&
         libtiff().GetField(tiff, TIFFTAG_PHOTOMETRIC, &layout->photometric) &&
         libtiff().GetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout->samplesPerPixel) &&
         libtiff().GetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout->bitsPerSample) &&
         libtiff().GetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout->sampleFormat) &&
         libtiff().GetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout->planarConfig) &&
         libtiff().GetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &layout->compression) &&
         libtiff().GetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &layout->extraCount, &layout->extraTypes) &&
         readTiffBlockSize(tiff, layout);
}

// Why a document cannot hold this TIFF's pixels, or empty when it can.
std::string tiffProblem(const TiffLayout& layout) {
  const TiffSampleKind* kind = tiffSampleKind(layout.bitsPerSample);
  if (layout.photometric != PHOTOMETRIC_MINISBLACK && layout.photometric != PHOTOMETRIC_RGB)
    return "only grey and RGB TIFF files can be read, not photometric interpretation " +
           std::to_string(layout.photometric);
  if (!kind || kind->sampleFormat != layout.sampleFormat)
    return "only 8 and 16-bit unsigned and 32-bit float TIFF samples can be read, not " +
           std::to_string(layout.bitsPerSample) + "-bit samples of format " + std::to_string(layout.sampleFormat);
  if (layout.extraSamples() < 0 || layout.extraSamples() > 1)
    return std::to_string(layout.samplesPerPixel) + " samples per pixel are not grey or RGB with one alpha";
  if (layout.extraSamples() == 1 && layout.extraCount >= 1 && layout.extraTypes[0] == EXTRASAMPLE_ASSOCALPHA)
    return "premultiplied (associated) alpha cannot be read; save with unassociated alpha";
  if (layout.width == 0 || layout.height == 0 || layout.width > INT32_MAX || layout.height > INT32_MAX ||
      uint64_t(layout.width) * layout.samplesPerPixel * (layout.bitsPerSample / 8u) > PTRDIFF_MAX / layout.height)
    return "unusable image size " + std::to_string(layout.width) + "x" + std::to_string(layout.height);
  if (layout.width > uint32_t(kMaxImageSide) || layout.height > uint32_t(kMaxImageSide))
    return sideProblem(layout.width, layout.height);
  if (layout.blockWidth == 0 || layout.blockHeight == 0) return "unusable strip or tile size";
  if (!tiffCompression(layout.compression))
    return "TIFF compression scheme " + std::to_string(layout.compression) +
           " cannot be read; save uncompressed or with LZW, Deflate or PackBits";
  return "";
}

// Why a file of fileBytes cannot hold the pixels or the strip or tile its
// directory declares, or empty when it can.
std::string tiffSizeProblem(const TiffLayout& layout, size_t fileBytes) {
  const uint64_t ratio = tiffCompression(layout.compression)->maxExpansion;
  const uint64_t pixelBytes = uint64_t(layout.samplesPerPixel) * (layout.bitsPerSample / 8u);
  if (!fileCanHold(uint64_t(layout.width) * layout.height, pixelBytes, fileBytes, ratio))
    return tooSmallFor(fileBytes, layout.width, layout.height, "image");
  if (!fileCanHold(uint64_t(layout.blockWidth) * layout.blockHeight, pixelBytes, fileBytes, ratio))
    return tooSmallFor(fileBytes, layout.blockWidth, layout.blockHeight, "strip or tile");
  return "";
}

// Copies the part of one decoded strip or tile that lies inside the image.
// A block holds `groupBytes` per pixel: whole pixels, or one plane when the
// file stores planes separately (`planeOffset` then places it in the pixel).
void copyBlock(const uint8_t* block, const TiffLayout& layout, uint64_t left, uint64_t top, size_t groupBytes,
               size_t planeOffset, HostImage* image) {
  uint64_t right = std::min<uint64_t>(left + layout.blockWidth, layout.width);
  uint64_t bottom = std::min<uint64_t>(top + layout.blockHeight, layout.height);
  for (uint64_t y = top; y < bottom; ++y)
    for (uint64_t x = left; x < right; ++x)
      std::memcpy(image->sampleAddress(int32_t(x), int32_t(y), 0) + planeOffset,
                  block + ((y - top) * layout.blockWidth + (x - left)) * groupBytes, groupBytes);
}

// Decodes the strip or tile at (left, top) of one plane group into `block`;
// false unless it yields all the bytes the image needs from it (a tile is
// always whole; the last strip may be short).
bool readTiffBlock(TIFF* tiff, const TiffLayout& layout, uint64_t left, uint64_t top, uint16_t plane, size_t groupBytes,
                   std::vector<uint8_t>* block) {
  tmsize_t got =
      layout.tiled
          ? libtiff().ReadEncodedTile(tiff, libtiff().ComputeTile(tiff, uint32_t(left), uint32_t(top), 0, plane), block->data(), -1)
          : libtiff().ReadEncodedStrip(tiff, libtiff().ComputeStrip(tiff, uint32_t(top), plane), block->data(), -1);
  uint64_t rows = std::min<uint64_t>(layout.blockHeight, layout.height - top);
  uint64_t needed = layout.tiled ? block->size() : rows * layout.width * groupBytes;
  return got >= 0 && uint64_t(got) >= needed;
}

// Decodes every strip or tile, of every plane when planes are stored apart.
bool readTiffBlocks(TIFF* tiff, const TiffLayout& layout, HostImage* image, const TiffDiagnostics& diagnostics,
                    std::string* reason) {
  const bool separate = layout.planarConfig == PLANARCONFIG_SEPARATE;
  const size_t groupBytes = separate ? size_t(image->sampleBytes()) : image->pixelBytes();
  const uint64_t blockBytes = uint64_t(layout.blockWidth) * layout.blockHeight * groupBytes;
  if (blockBytes != uint64_t(layout.tiled ? libtiff().TileSize64(tiff) : libtiff().StripSize64(tiff)))
    return diagnostics.fail("unexpected TIFF strip or tile size", reason);
  std::vector<uint8_t> block(blockBytes);
  for (uint16_t plane = 0; plane < (separate ? image->planes() : 1); ++plane)
    for (uint64_t top = 0; top < layout.height; top += layout.blockHeight)
      for (uint64_t left = 0; left < layout.width; left += layout.blockWidth) {
        if (!readTiffBlock(tiff, layout, left, top, plane, groupBytes, &block))
          return diagnostics.fail("cannot read the TIFF pixels", reason);
        copyBlock(block.data(), layout, left, top, groupBytes, plane * groupBytes, image);
      }
  return true;
}

bool decodeTiff(const std::string& bytes, HostImage* image, std::string* reason) {
  if (!tiffLibraryOpened(reason)) return false;
  TiffDiagnostics diagnostics;
  TiffStream stream{bytes};
  TiffHandle tiff = openTiff(&stream, "r");
  TiffLayout layout;
  if (!tiff) return diagnostics.fail("not a readable TIFF file", reason);
  if (!readTiffLayout(tiff.get(), &layout)) return diagnostics.fail("incomplete TIFF header", reason);
  *reason = tiffProblem(layout);
  if (reason->empty()) *reason = tiffSizeProblem(layout, bytes.size());
  if (reason->empty())
    *reason = CanvasMemoryProblem(int32_t(layout.width), int32_t(layout.height), layout.bitsPerSample,
                                  layout.colourPlanes() == 3, layout.extraSamples() == 1);
  if (!reason->empty()) return false;
  *image = BlankImage(int32_t(layout.width), int32_t(layout.height), layout.bitsPerSample, layout.colourPlanes() == 3,
                      layout.extraSamples() == 1);
  if (!readTiffBlocks(tiff.get(), layout, image, diagnostics, reason)) return false;
  decodeFromFile(image, std::endian::native);
  return true;
}

bool setTiffFields(TIFF* tiff, const HostImage& image) {
  const TiffSampleKind& kind = *tiffSampleKind(image.depth);
  uint16_t alphaKind = EXTRASAMPLE_UNASSALPHA;
  return libtiff().SetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width)) &&
         libtiff().SetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height)) &&
         libtiff().SetField(tiff, TIFFTAG_SAMPLESPERPIXEL, image.planes()) &&
         libtiff().SetField(tiff, TIFFTAG_BITSPERSAMPLE, image.depth) &&
         libtiff().SetField(tiff, TIFFTAG_SAMPLEFORMAT, kind.sampleFormat) &&
         libtiff().SetField(tiff, TIFFTAG_PHOTOMETRIC, image.colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) &&
         libtiff().SetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
         libtiff().SetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
         libtiff().SetField(tiff, TIFFTAG_PREDICTOR, kind.predictor) &&
         libtiff().SetField(tiff, TIFFTAG_ROWSPERSTRIP, libtiff().DefaultStripSize(tiff, 0)) &&
         (!image.alpha || libtiff().SetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alphaKind));
}

bool writeTiffRows(TIFF* tiff, HostImage& encoded) {
  for (int32_t y = 0; y < encoded.height; ++y)
    if (libtiff().WriteScanline(tiff, encoded.sampleAddress(0, y, 0), uint32_t(y), 0) < 0) return false;
  return true;
}

bool encodeTiff(const HostImage& image, std::string* bytes, std::string* reason) {
  // libtiff's predictor alters the rows it is given: it writes from a copy.
  if (!tiffLibraryOpened(reason)) return false;
  HostImage encoded = encodedForFile(image, std::endian::native);
  TiffDiagnostics diagnostics;
  TiffStream stream{{}, bytes};
  TiffHandle tiff = openTiff(&stream, "w");
  if (!tiff || !setTiffFields(tiff.get(), encoded) || !writeTiffRows(tiff.get(), encoded) || !libtiff().Flush(tiff.get()))
    return diagnostics.fail("cannot write the TIFF file", reason);
  return true;
}

// ---------------------------------------------------------------------------
// Choosing the format and the checks around loading and saving.

struct FileFormat {
  const char* extension;  // lower case, with the dot
  const char* name;
  int maxDepth;
  bool (*decode)(const std::string& bytes, HostImage* image, std::string* reason);
  bool (*encode)(const HostImage& image, std::string* bytes, std::string* reason);
  size_t (*bound)(std::string_view head);  // the most bytes a file may hold (ImageFileBounds.h)
};
constexpr FileFormat kFormats[] = {
    {".png", "PNG", 16, decodePng, encodePng, PngFileBound},
    {".tif", "TIFF", 32, decodeTiff, encodeTiff, TiffFileBound},
    {".tiff", "TIFF", 32, decodeTiff, encodeTiff, TiffFileBound},
};

const FileFormat* formatOf(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const FileFormat& format : kFormats)
    if (extension == format.extension) return &format;
  return nullptr;
}

bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// Why samples of this depth cannot be saved in this format, or empty.
std::string depthProblem(int depth, const FileFormat& format) {
  if (depth != 8 && depth != 16 && depth != 32)
    return "the document has " + std::to_string(depth) + "-bit samples; only 8, 16 and 32 can be saved";
  if (depth > format.maxDepth)
    return std::string(format.name) + " files cannot hold 32-bit floating-point samples; save as .tif instead";
  return "";
}

// Why the document cannot be saved in this format, or empty when it can.
std::string saveProblem(const HostImage& image, const FileFormat& format) {
  std::string problem = depthProblem(image.depth, format);
  if (problem.empty() &&
      (image.width <= 0 || image.height <= 0 || image.samples.size() != image.rowBytes() * size_t(image.height)))
    problem = "the document's samples do not match its size";
  return problem;
}

constexpr const char* kUnknownExtension = "unknown image file type; use a name ending in .png, .tif or .tiff";

}  // namespace

bool DecodeImageBytes(const std::string& path, const std::string& bytes, HostImage* image, std::string* error) {
  const FileFormat* format = formatOf(path);
  if (!format) return fail(error, path + ": " + kUnknownExtension);
  std::string reason;
  HostImage loaded;
  try {
    if (!format->decode(bytes, &loaded, &reason)) return fail(error, path + ": " + reason);
  } catch (const std::bad_alloc&) {
    return fail(error, path + ": the image is too large to hold in memory");
  }
  *image = std::move(loaded);
  return true;
}

bool LoadImageFile(const std::string& path, HostImage* image, std::string* error, InputFault* fault) {
  InputFault unused;
  if (!fault) fault = &unused;
  *fault = InputFault::kUnreadable;
  const FileFormat* format = formatOf(path);
  if (!format) return fail(error, path + ": " + kUnknownExtension);
  std::string bytes, message, kind = std::string(format->name) + " file";
  try {
    *fault = ReadBoundedInput(path, kind.c_str(), format->bound, &bytes, &message);
  } catch (const std::bad_alloc&) {
    return fail(error, path + ": the file is too large to hold in memory");
  }
  if (*fault != InputFault::kNone) return fail(error, message);
  *fault = InputFault::kUnreadable;
  if (!DecodeImageBytes(path, bytes, image, error)) return false;
  *fault = InputFault::kNone;
  return true;
}

bool SaveImageFile(const std::string& path, const HostImage& image, std::string* error) {
  const FileFormat* format = formatOf(path);
  if (!format) return fail(error, path + ": " + kUnknownExtension);
  std::string reason = saveProblem(image, *format), bytes, message;
  if (!reason.empty()) return fail(error, path + ": " + reason);
  try {
    if (!format->encode(image, &bytes, &reason)) return fail(error, path + ": " + reason);
  } catch (const std::bad_alloc&) {
    return fail(error, path + ": not enough memory to encode the image");
  }
  return WriteFileAtomically(path, bytes, &message) || fail(error, message);
}

bool CheckImageOutput(const std::string& path, int depth, std::string* error) {
  const FileFormat* format = formatOf(path);
  if (!format) return fail(error, path + ": " + kUnknownExtension);
  if (std::string reason = depthProblem(depth, *format); !reason.empty()) return fail(error, path + ": " + reason);
  if (std::string problem = OutputPathProblem(path); !problem.empty()) return fail(error, problem);
  return true;
}
