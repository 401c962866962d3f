// The most bytes an image file the host loads may hold, known from its
// first bytes (an InputBound, host/BoundedInput.h).
//
// A PNG file's header gives its size and sample layout: its bound is the
// raw size of those rows with room for stored Deflate blocks, interlacing
// and chunks, plus a generous allowance for metadata chunks. A TIFF file's
// header gives no size (its directory may come last), so its bound is that
// of the program's largest canvas, kMaxImageSide square, four float
// samples a pixel, with room for compression that expands. The reader
// holds every file to what memory can hold as well (host/InputMemory.h),
// the tighter bound on most machines. A head that cannot begin a file of
// the format answers 0.
#pragma once

#include <cstddef>
#include <string_view>

// Room in every image file for chunks, tags, profiles and text.
constexpr size_t kImageMetadataAllowance = size_t(64) << 20;

size_t PngFileBound(std::string_view head);
size_t TiffFileBound(std::string_view head);
