// libtiff's entries, looked up when a TIFF document is first loaded or saved.
//
// libtiff brings its codecs' libraries along (webp, zstd, lzma, jbig, Lerc,
// deflate, jpeg); linked into the host they were mapped and relocated by every
// run, although most runs read and write PNG files only. TiffEntries() opens
// the library once (thread-safe) and looks up the entries the image files
// call, by their TIFF names; they are libtiff's own. It is null when the
// library cannot be opened: TiffLibraryMissing() says so in words.
#pragma once

#include <tiffio.h>

#include <string>

#define KESMARA_TIFF_ENTRIES(X) \
  X(ClientOpen) \
  X(Close) \
  X(ComputeStrip) \
  X(ComputeTile) \
  X(DefaultStripSize) \
  X(Flush) \
  X(GetField) \
  X(GetFieldDefaulted) \
  X(IsTiled) \
  X(ReadEncodedStrip) \
  X(ReadEncodedTile) \
  X(SetErrorHandler) \
  X(SetField) \
  X(SetWarningHandler) \
  X(StripSize64) \
  X(TileSize64) \
  X(WriteScanline)

struct TiffLibrary {
#define KESMARA_TIFF_ENTRY(name) decltype(&TIFF##name) name;
  KESMARA_TIFF_ENTRIES(KESMARA_TIFF_ENTRY)
#undef KESMARA_TIFF_ENTRY
};

// The entries, or null when the library cannot be opened or lacks one.
const TiffLibrary* TiffEntries();

// Why TiffEntries() is null: "cannot open the TIFF library libtiff.so.6".
std::string TiffLibraryMissing();
