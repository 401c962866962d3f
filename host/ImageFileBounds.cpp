#include "host/ImageFileBounds.h"

#include <cstdint>
#include <cstring>

#include "host/ImageFiles.h"

namespace {

constexpr unsigned char kPngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kPngMagicBytes = sizeof kPngMagic;
// The signature, then IHDR's length, type, width, height, depth and colour type.
constexpr size_t kPngHeadBytes = 26;
constexpr uint64_t kLargestCanvasFileBytes = uint64_t(kMaxImageSide) * uint64_t(kMaxImageSide) * 4 * sizeof(float);

// Whether the head agrees with the first bytes of the signature.
bool beginsAs(std::string_view head, const unsigned char* signature, size_t length) {
  size_t n = head.size() < length ? head.size() : length;
  return std::memcmp(head.data(), signature, n) == 0;
}

uint32_t bigEndian32(std::string_view bytes, size_t at) {
  auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(bytes[at + i])); };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// Samples a pixel by PNG colour type (grey, -, RGB, palette, grey+alpha, -, RGBA).
uint64_t pngChannels(unsigned colourType) {
  constexpr uint64_t kChannels[] = {1, 0, 3, 1, 2, 0, 4};
  return colourType < std::size(kChannels) ? kChannels[colourType] : 0;
}

size_t withRoom(uint64_t raw) {
  uint64_t most = raw + raw / 8 + kImageMetadataAllowance;
  return most > SIZE_MAX ? SIZE_MAX : size_t(most);
}

}  // namespace

size_t PngFileBound(std::string_view head) {
  if (!beginsAs(head, kPngMagic, kPngMagicBytes)) return 0;
  if (head.size() < kPngHeadBytes) return withRoom(kLargestCanvasFileBytes);
  if (head.substr(12, 4) != "IHDR") return 0;
  uint64_t width = bigEndian32(head, 16), height = bigEndian32(head, 20);
  uint64_t depth = static_cast<unsigned char>(head[24]), channels = pngChannels(static_cast<unsigned char>(head[25]));
  // A size the document cannot take is left to the decoder to refuse by name.
  if (width > uint64_t(kMaxImageSide) || height > uint64_t(kMaxImageSide) || depth > 16) return withRoom(0);
  // Each row: a filter byte and its samples; interlacing adds under two
  // filter bytes a row (its passes' rows).
  uint64_t rowBytes = 1 + (width * channels * depth + 7) / 8;
  return withRoom(height * rowBytes + 2 * height + 16);
}

size_t TiffFileBound(std::string_view head) {
  static constexpr unsigned char kSignatures[][4] = {
      {'I', 'I', 42, 0}, {'M', 'M', 0, 42}, {'I', 'I', 43, 0}, {'M', 'M', 0, 43}};  // classic and big TIFF
  for (const auto& signature : kSignatures)
    if (beginsAs(head, signature, sizeof signature)) return withRoom(2 * kLargestCanvasFileBytes);
  return 0;
}
