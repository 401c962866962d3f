// The preview block at the end of every settings file, and the JPEG writer
// that the gallery's thumbnails share with it.
//
// JPEG preview block (big-endian int32 fields):
//   0  kind: 0 no preview (nothing follows), 1 JPEG, any other value a block to skip
//   4  width in pixels (written 128; at least 16)
//   8  height in pixels (written 128; at least 16)
//   12 byte count n of the JPEG data
//   16 n bytes of JPEG (baseline, quality 80, comment marker only)
// Legacy preview (older files, where the settings keep their word 66):
//   0  flag: 0 none (nothing follows)
//   4  width w, 8 height h, 12 w x h x 3 bytes: red, green, blue, rows from the top
//
// Readers work on the open fork at its mark and always leave it just past
// the block (the count they can trust): a picture they cannot or will not
// keep is skipped whole, a corrupt count ends the block where it stands.
// The live preview is replaced only by a picture read and decoded whole.
// Globals.previewWidth and previewHeight hold the clamped size (0..128) of
// the picture last read, 0 when a block holds none. Every buffer and
// pyramid made here is freed before returning.
#pragma once

#include "core/Globals.h"
#include "files/IptcExif.h"

constexpr int32 kPreviewJPEGBufferBytes = 128 * 128 * 3;  // 49152
constexpr int16 kPreviewQuality = 80;

// Results of this component besides the File Manager's statuses.
enum PreviewBlockResult : int32 {
  kPreviewNoPyramid = 1,      // a null pyramid
  kPreviewNoTiles = 2,        // a pyramid without tiles
  kPreviewNoBufferSuite = 3,  // a pyramid without a host buffer suite
  kPreviewEncodeFailed = 4,   // the encoder stopped; nothing was written
  kPreviewDecodeFailed = 5,   // the stored JPEG could not be decoded whole; the live preview is unchanged
  kPreviewCorruptBlock = 6,   // a negative or impossible byte count; the block ends where it stands
};

// Compresses level 0 of an 8-bit colour pyramid and writes it to the fork,
// after the 16-byte block header when withHeader is set. The IPTC and EXIF
// stores given get their JPEG-form blocks built (the caller disposes of
// them). Without work memory or when the encoder fails, a header-writing
// call writes the word 0 (no preview) so that the file stays readable and
// answers that write's status; without a header the encoder's failure is
// answered. Else the status of the first failed write, or 0.
int32 WritePyrToJFIF(const PyramidDescriptor* pyramid, int16 refNum, Boolean withHeader, int16 quality,
                     uint32 iccSize, const uint8* iccData, TIPTCThing* iptc, TEXIFThing* exif);

// Writes the live preview (scaled to width x height) through WritePyrToJFIF
// without an ICC profile; without a live preview or a canvas, the word 0
// when withHeader is set. The status of the writes.
int32 Write_a_JPEG_preview(Globals* globals, int16 refNum, Boolean withHeader, int32 width, int32 height,
                           int16 quality, TIPTCThing* iptc, TEXIFThing* exif);

// Read the JPEG block or the legacy block at the fork's mark into the live
// preview, setting *previewLoaded to 1 when it was replaced (else leaving
// it). Both settings-reader modes load the picture alike. The first read
// failure, a PreviewBlockResult, or 0.
int32 Read_a_JPEG_preview(Globals* globals, int16 refNum, uint8* previewLoaded, int32 mode);
int32 Read_an_uncompressed_preview(Globals* globals, int16 refNum, uint8* previewLoaded, int32 mode);
