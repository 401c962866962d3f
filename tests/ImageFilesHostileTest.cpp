// Image files made to hurt the reader: strips and tiles that lie past the
// end of the data, tiles far larger than the image, and headers declaring
// far more pixels than the file's bytes can hold. Each must be refused with
// its reason, before any memory the file cannot justify is taken (under the
// sanitizer build a wrong answer here is a heap overrun or an out-of-memory
// abort, not merely a failed expectation).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/ImageFiles.h"

namespace {

// ---------------------------------------------------------------------------
// A little-endian TIFF with one directory, built field by field.

struct TiffField {
  uint16_t tag;
  uint32_t value;  // every field here is one SHORT or LONG
};

constexpr uint16_t kShort = 3, kLong = 4;

void put16(std::string* bytes, uint16_t value) {
  bytes->push_back(char(value & 0xFF));
  bytes->push_back(char(value >> 8));
}

void put32(std::string* bytes, uint32_t value) {
  put16(bytes, uint16_t(value & 0xFFFF));
  put16(bytes, uint16_t(value >> 16));
}

// Tags in ascending order; `pixels` follow the directory at the offset the
// caller gave for them (kDataOffset).
std::string tiffFile(const std::vector<TiffField>& fields, const std::string& pixels) {
  std::string bytes = "II*";
  bytes.push_back('\0');
  put32(&bytes, 8);
  put16(&bytes, uint16_t(fields.size()));
  for (const TiffField& field : fields) {
    bool isShort = field.value <= 0xFFFF && field.tag != 273 && field.tag != 279 && field.tag != 324 &&
                   field.tag != 325;
    put16(&bytes, field.tag);
    put16(&bytes, isShort ? kShort : kLong);
    put32(&bytes, 1);
    if (isShort) {
      put16(&bytes, uint16_t(field.value));
      put16(&bytes, 0);
    } else {
      put32(&bytes, field.value);
    }
  }
  put32(&bytes, 0);
  return bytes + pixels;
}

constexpr uint32_t kDataOffset = 8 + 2 + 12 * 10 + 4;  // after a directory of up to ten fields

// An 8 x 8 grey picture in one strip of 64 bytes at stripOffset.
std::string greyStripTiff(uint32_t stripOffset, uint32_t stripBytes = 64) {
  return tiffFile({{256, 8}, {257, 8}, {258, 8}, {259, 1}, {262, 1}, {273, stripOffset}, {277, 1}, {278, 8},
                   {279, stripBytes}},
                  std::string(kDataOffset - (8 + 2 + 12 * 9 + 4), '\0') + std::string(64, '\x40'));
}

// An 8 x 8 grey picture in one tile of tileSide x tileSide at tileOffset.
std::string greyTileTiff(uint32_t tileSide, uint32_t tileOffset, uint32_t tileBytes) {
  return tiffFile({{256, 8}, {257, 8}, {258, 8}, {259, 1}, {262, 1}, {277, 1}, {322, tileSide}, {323, tileSide},
                   {324, tileOffset}, {325, tileBytes}},
                  std::string(256, '\x40'));
}

// ---------------------------------------------------------------------------
// A PNG of chunks with correct checksums.

uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBig32(std::string* bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes->push_back(char((value >> shift) & 0xFF));
}

std::string pngChunk(const char* type, const std::string& data) {
  std::string chunk;
  putBig32(&chunk, uint32_t(data.size()));
  std::string body = std::string(type) + data;
  putBig32(&body, crc32(body));
  return chunk + body;
}

// A PNG header for width x height at depth and colour type, then an empty
// pixel-data chunk and the end.
std::string pngWithoutPixels(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType) {
  std::string header;
  putBig32(&header, width);
  putBig32(&header, height);
  header += std::string{char(depth), char(colourType), 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", "") + pngChunk("IEND", "");
}

// ---------------------------------------------------------------------------

struct HostileImage {
  const char* name;
  const char* fileName;
  std::string bytes;
  const char* reason;  // empty: the file loads
};

// Cases print by name, so that test listings stay readable.
void PrintTo(const HostileImage& c, std::ostream* out) { *out << c.name; }

class ImageFilesHostile : public ::testing::TestWithParam<HostileImage> {};

TEST_P(ImageFilesHostile, AreRefusedWithTheirReason) {
  const HostileImage& c = GetParam();
  HostImage image = BlankImage(3, 2, 8, true, false);
  std::string error;
  bool loaded = DecodeImageBytes(c.fileName, c.bytes, &image, &error);
  if (*c.reason == '\0') {
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.samples[0], 0x40) << "the control file's pixels are read";
    return;
  }
  EXPECT_FALSE(loaded);
  EXPECT_NE(error.find(c.fileName), std::string::npos) << error;
  EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  EXPECT_EQ(image.width, 3) << "the document is left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    ImageFiles, ImageFilesHostile,
    ::testing::Values(
        // The controls show the hand-made files are read when they are sound.
        HostileImage{"SoundStrip", "strip.tif", greyStripTiff(kDataOffset), ""},
        HostileImage{"SoundTile", "tile.tif", greyTileTiff(16, kDataOffset, 256), ""},
        // A strip at or past the end of the data: the stream answers 0 bytes
        // there, as a file would, and the short read is reported.
        HostileImage{"StripPastTheEnd", "far.tif", greyStripTiff(0x7FFFFFF0), "cannot read the TIFF pixels"},
        HostileImage{"StripAtTheEnd", "end.tif", greyStripTiff(kDataOffset + 64), "cannot read the TIFF pixels"},
        HostileImage{"StripRunningOffTheEnd", "off.tif", greyStripTiff(kDataOffset + 32), "cannot read the TIFF pixels"},
        HostileImage{"TilePastTheEnd", "fartile.tif", greyTileTiff(16, 0x7FFFFFF0, 256), "cannot read the TIFF pixels"},
        // A 2^20 x 2^20 tile for an 8 x 8 picture: a terabyte the 400-byte file
        // cannot hold, refused before anything is allocated.
        HostileImage{"TileFarLargerThanTheImage", "hugetile.tif", greyTileTiff(1u << 20, kDataOffset, 256),
                     "cannot hold a 1048576 x 1048576 strip or tile"},
        // 30000 x 30000 RGBA at 16 bits is 7.2 GB of pixels; a few dozen bytes
        // of compressed data cannot give more than a thousand times their size.
        HostileImage{"PngDeclaringGigabytes", "huge.png", pngWithoutPixels(30000, 30000, 16, 6),
                     "not enough image data"},
        HostileImage{"TiffDeclaringGigabytes", "big.tif",
                     tiffFile({{256, 30000}, {257, 30000}, {258, 8}, {259, 1}, {262, 1}, {273, kDataOffset},
                               {277, 1}, {278, 30000}, {279, 64}},
                              std::string(64, '\0')),
                     "not enough image data"},
        HostileImage{"UnreadableCompression", "jbig.tif",
                     tiffFile({{256, 8}, {257, 8}, {258, 8}, {259, 34661}, {262, 1}, {273, kDataOffset}, {277, 1},
                               {278, 8}, {279, 64}},
                              std::string(64, '\0')),
                     "compression scheme 34661"}),
    [](const ::testing::TestParamInfo<HostileImage>& info) { return std::string(info.param.name); });

}  // namespace
