// Reading and writing the host's documents as PNG and TIFF files.
//
// PNG: 8 and 16 bits, grey or RGB, with or without alpha (palette and
// low-bit-depth files are expanded to 8 bits). TIFF: 8 and 16-bit integer
// and 32-bit float samples, grey or RGB, with or without an alpha plane.
// 16-bit files hold 0..65535 and are converted to and from the document's
// 0..32768 with rounding. The format is chosen by the file name's extension
// (.png, .tif, .tiff). Saving writes a temporary file beside the target and
// renames it, so a failed save leaves any earlier file untouched. PNG files
// are compressed on HostThreadCount() threads, the same bytes at any count.
// Errors come back as a message naming the file (error may be null);
// nothing is printed, and on failure *image is left unchanged. Images wider
// or taller than kMaxImageSide, or larger than the file's bytes can hold
// however well compressed, are refused before any pixel memory is taken.
#pragma once

#include <string>

#include "host/BoundedInput.h"
#include "host/HostImage.h"

constexpr int32_t kMaxImageSide = 30000;

// The file is read bounded by what its format can hold (ImageFileBounds.h)
// and may be a pipe; fault (may be null) tells a file refused by that bound
// or an interrupted read from one that could not be read or decoded.
bool LoadImageFile(const std::string& path, HostImage* image, std::string* error, InputFault* fault = nullptr);
// LoadImageFile on bytes already in memory; path names the file in messages
// and its extension chooses the format.
bool DecodeImageBytes(const std::string& path, const std::string& bytes, HostImage* image, std::string* error);
bool SaveImageFile(const std::string& path, const HostImage& image, std::string* error);
// Whether a document of this depth can be saved at path: an extension that
// names a format holding the depth, in a folder that exists. Asked before
// the document is made, so a long render is not done for nothing.
bool CheckImageOutput(const std::string& path, int depth, std::string* error);
