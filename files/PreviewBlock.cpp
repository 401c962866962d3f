/*
 * Writes the preview picture at a fork's mark and reads it back, from either a JPEG block or an
 * uncompressed one. On the way out the live preview is scaled onto a canvas, compressed in memory
 * and only then written, because the byte count precedes the data. On the way in the picture goes
 * into a temporary pyramid, and adoptPicture moves it to the live preview once it is complete.
 * Reading depends on the order of the fields, so each path either consumes the whole block or
 * returns an error.
 */
#include "files/PreviewBlock.h"

#include <algorithm>

#include "core/RobustMemory.h"
#include "files/ForkValues.h"
#include "files/JpegCodec.h"
#include "files/PresetPreview.h"
#include "platform/files/Forks.h"
#include "pyramids/LevelReduction.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"

namespace {

constexpr int32 kPreviewKindNone = 0;
constexpr int32 kPreviewKindJPEG = 1;
constexpr int32 kLegacyChunkPixels = kPreviewSide;

// The next call has already run when this is entered, so a chain of these still attempts every
// step and merely remembers the earliest failure.
OSErr firstError(OSErr kept, OSErr next) { return kept ? kept : next; }

// Without a header there is no kind word to write, so nothing reaches the fork and the answer is
// noErr.
OSErr writeNoPreview(Boolean withHeader, int16 refNum) { return withHeader ? wrSInt32(kPreviewKindNone, refNum) : noErr; }

OSErr writeBlock(int16 refNum, Boolean withHeader, int32 width, int32 height, const uint8* data, int32 count) {
  OSErr err = noErr;
  if (withHeader)
    for (int32 word : {kPreviewKindJPEG, width, height, count}) err = firstError(err, wrSInt32(word, refNum));
  // The picture's bytes are held back when a header word failed.
  if (err) return err;
  return FSWriteFork(refNum, fsAtMark, 0, uint32(count), data, nullptr);
}

BufferProcs* bufferProcsOf(const Globals* globals) {
  return globals && globals->filterRecord ? globals->filterRecord->bufferProcs : nullptr;
}

// A fresh kPyrColor32bit pyramid bound to globals; false when it cannot be had.
bool makeColourPyramid(Globals* globals, PyramidDescriptor* pyramid, int32 width, int32 height) {
  InitPyramidProcs(pyramid, globals);
  return TryToAllocatePyramid_new(pyramid, width, height, kPyrColor32bit, kPyrEdgeClamp);
}

// Puts a decoded or loaded picture into the live preview.
void adoptPicture(Globals* globals, PyramidDescriptor* picture, uint8* previewLoaded) {
  // The smaller levels are rebuilt first, as only level 0 was filled by the decoder or the legacy
  // reader.
  paint_mipmap_of_pyramid(picture);
  CopyPyramidIntoPreview(globals, picture);
  if (previewLoaded) *previewLoaded = 1;
}

// Reads n JPEG bytes already known to fit the buffer and decodes them into the live preview.
int32 loadJPEG(Globals* globals, int16 refNum, uint8* buffer, int32 n, uint8* previewLoaded) {
  // Reading comes before the pyramid is made, so the mark passes the n bytes even if there is no
  // memory for the picture. In that case err is noErr, and the caller sees success with
  // previewLoaded untouched.
  OSErr err = ReadBytes(refNum, buffer, n);
  PyramidDescriptor picture{};
  if (err || !makeColourPyramid(globals, &picture, globals->previewWidth, globals->previewHeight)) return err;
  int32 result = noErr;
  if (DecompressJPEG(&picture, buffer, n) == kJpegDone)
    adoptPicture(globals, &picture, previewLoaded);
  else
    result = kPreviewDecodeFailed;
  DisposePyramidData(&picture);
  return result;
}

// Reads w x h legacy pixels into level 0 of picture (pixels outside it are
// dropped); the first read failure, or 0.
OSErr readLegacyPixels(int16 refNum, int32 w, int32 h, PyramidDescriptor* picture) {
  // One row goes through this buffer in pieces of at most 128 pixels, 384 bytes; a row of 300
  // pixels is read as 128, 128 and 44. The stored width can therefore be any size without a larger
  // buffer.
  uint8 bytes[kLegacyChunkPixels * 3];
  for (int32 y = 0; y < h; ++y)
    for (int32 x = 0; x < w; x += kLegacyChunkPixels) {
      int32 pixels = std::min(kLegacyChunkPixels, w - x);
      if (OSErr err = ReadBytes(refNum, bytes, pixels * 3)) return err;
      // Every pixel is read even if it falls outside the picture, which keeps the mark in step
      // with the stored rows.
      for (int32 i = 0; i < pixels; ++i)
        set_pyramid_sample_point4(x + i, y, picture, 0, bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2], 255);
    }
  return noErr;
}

int32 clampedSide(int32 side) { return std::clamp(side, 0, kPreviewSide); }

// Reads the stored width and height, keeping their clamped values in Globals.
OSErr readStoredSize(Globals* globals, int16 refNum, int32* width, int32* height) {
  OSErr err = NewRdSInt32(width, refNum);
  err = firstError(err, NewRdSInt32(height, refNum));
  if (err) return err;
  // Only Globals gets the clamped sides. The caller keeps the stored ones, which the legacy reader
  // needs to work out how many bytes follow: a stored width of 200 makes a picture 128 wide but
  // still takes 600 bytes a row.
  globals->previewWidth = clampedSide(*width);
  globals->previewHeight = clampedSide(*height);
  return noErr;
}

}  // namespace

int32 WritePyrToJFIF(const PyramidDescriptor* pyramid, int16 refNum, Boolean withHeader, int16 quality,
                     uint32 iccSize, const uint8* iccData, TIPTCThing* iptc, TEXIFThing* exif) {
  if (!pyramid) return kPreviewNoPyramid;
  if (!pyramid->tileTable) return kPreviewNoTiles;
  if (!pyramid->bufferProcs) return kPreviewNoBufferSuite;
  // Both blocks are built before the capacity is computed, because the marker context that sizes
  // the buffer refers to them.
  build_IPTC_resource(iptc, true, false);
  build_EXIF_resource(exif, true, false);
  // These raised sides size the buffer and go into the header, while the rectangle given to the
  // encoder keeps the pyramid's own size.
  int32 w = std::max(pyramid->levelWidth[0], kJpegMinSide), h = std::max(pyramid->levelHeight[0], kJpegMinSide);
  JpegMarkerContext markers{iccData, iccData ? iccSize : 0, iptc, exif};
  size_t capacity = JpegBlockCapacity(w, h, &markers);
  // The allocation and the encoder take the capacity as int32, so a larger one is treated like
  // missing memory.
  if (capacity > size_t(INT32_MAX)) return writeNoPreview(withHeader, refNum);
  BufferID slot = nullptr;
  auto* block = static_cast<uint8*>(RobustNewPtr(int32(capacity), &slot, pyramid->bufferProcs));
  if (!block) return writeNoPreview(withHeader, refNum);
  Rect picture{0, 0, int16(pyramid->levelHeight[0]), int16(pyramid->levelWidth[0])};
  int32 count = 0;
  int encoded = CompressJPEG(pyramid, &picture, block, int32(capacity), quality, 0, &count, iccSize, iccData, iptc, exif);
  // This value survives only when the encoder fails and no header was asked for; the other two
  // cases overwrite it.
  int32 result = kPreviewEncodeFailed;
  if (encoded == kJpegDone)
    result = writeBlock(refNum, withHeader, w, h, block, count);
  else if (withHeader)
    result = writeNoPreview(withHeader, refNum);
  RobustDispose(&block, &slot, pyramid->bufferProcs);
  return result;
}

int32 Write_a_JPEG_preview(Globals* globals, int16 refNum, Boolean withHeader, int32 width, int32 height,
                           int16 quality, TIPTCThing* iptc, TEXIFThing* exif) {
  PyramidDescriptor canvas{};
  if (!PreviewIsPresent(globals)) return writeNoPreview(withHeader, refNum);
  InitPyramidProcs(&canvas, globals);
  if (!TryToAllocateCanvas_new(&canvas, width, height, kPyrColor32bit, kPyrEdgeClamp))
    return writeNoPreview(withHeader, refNum);
  CopyPreviewIntoPyramid(globals, &canvas);
  int32 result = WritePyrToJFIF(&canvas, refNum, withHeader, quality, 0, nullptr, iptc, exif);
  DisposePyramidData(&canvas);
  return result;
}

int32 Read_a_JPEG_preview(Globals* globals, int16 refNum, uint8* previewLoaded, int32) {
  // Cleared before the first read, so a block without a picture, or a failure before the size is
  // known, leaves 0 and not the size of an earlier file.
  globals->previewWidth = globals->previewHeight = 0;
  int32 kind = kPreviewKindNone, width = 0, height = 0, n = 0;
  if (OSErr err = NewRdSInt32(&kind, refNum)) return err;
  if (kind == kPreviewKindNone) return noErr;
  OSErr err = readStoredSize(globals, refNum, &width, &height);
  if (err || (err = NewRdSInt32(&n, refNum))) return err;
  // A negative count gives no distance to skip, so reading stops just after the count field.
  if (n < 0) return kPreviewCorruptBlock;
  BufferID slot = nullptr;
  BufferProcs* procs = bufferProcsOf(globals);
  uint8* buffer = nullptr;
  // The tests run from left to right, so memory is requested only for a JPEG that has a preview to
  // go to and fits. The buffer has a fixed 49152 bytes whatever n is.
  bool keep = kind == kPreviewKindJPEG && PreviewIsPresent(globals) && n <= kPreviewJPEGBufferBytes &&
              (buffer = static_cast<uint8*>(RobustNewPtr(kPreviewJPEGBufferBytes, &slot, procs)));
  // Both branches move past the n bytes: a picture that is not kept, including one of an unknown
  // kind, is skipped and counts as success.
  int32 result = keep ? loadJPEG(globals, refNum, buffer, n, previewLoaded) : IgnoreBytes(n, refNum);
  RobustDispose(&buffer, &slot, procs);
  return result;
}

int32 Read_an_uncompressed_preview(Globals* globals, int16 refNum, uint8* previewLoaded, int32) {
  globals->previewWidth = globals->previewHeight = 0;
  int32 flag = 0, w = 0, h = 0;
  if (OSErr err = NewRdSInt32(&flag, refNum)) return err;
  if (flag == 0) return noErr;
  if (OSErr err = readStoredSize(globals, refNum, &w, &h)) return err;
  if (w < 0 || h < 0) return kPreviewCorruptBlock;
  // Both sides are now below 2^31, so the product fits 64 bits unsigned.
  uint64_t bytes = uint64_t(w) * uint64_t(h) * 3;
  // The skip below takes an int32. Sides of 30000 by 30000 would need 2,700,000,000 bytes, above
  // 2,147,483,647, and are refused.
  if (bytes > INT32_MAX) return kPreviewCorruptBlock;
  PyramidDescriptor picture{};
  if (!PreviewIsPresent(globals) ||
      !makeColourPyramid(globals, &picture, globals->previewWidth, globals->previewHeight))
    return IgnoreBytes(int32(bytes), refNum);
  OSErr err = readLegacyPixels(refNum, w, h, &picture);
  if (!err) {
    // Left until all rows have been read, so a failed read does not disturb the live preview.
    Build_blank_preview(globals);
    adoptPicture(globals, &picture, previewLoaded);
  }
  DisposePyramidData(&picture);
  return err;
}
