#include "clouds/CloudGif.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int32 kHeaderBytes = 6;        // "GIF87a" or "GIF89a"
constexpr int32 kScreenBytes = 7;        // width, height, flags, background, aspect
constexpr int32 kImageHeaderBytes = 9;   // left, top, width, height, flags
constexpr uint8 kImageIntroducer = 0x2C;
constexpr uint8 kExtensionIntroducer = 0x21;
constexpr uint8 kTrailer = 0x3B;
constexpr uint8 kColorTableFlag = 0x80;
constexpr int kLargestLzwCodeBits = 12;
constexpr int64_t kLongestLzwString = int64_t(1) << kLargestLzwCodeBits;

// Whether dataBytes of LZW data can stand for pixels pixels: a code of w
// bits (w <= 12) stands for at most 2^w of them, so the 8 * dataBytes bits
// stand for at most 8 * dataBytes * 4096 / 12.
bool lzwCanHold(int64_t dataBytes, int64_t pixels) {
  return pixels * kLargestLzwCodeBits <= 8 * kLongestLzwString * dataBytes;
}

// A cursor over the file's bytes: every step checks what is left.
struct Reader {
  const uint8* bytes;
  int32 length;
  int32 at = 0;

  bool skip(int32 count) {
    if (count < 0 || count > length - at) return false;
    at += count;
    return true;
  }
  bool byte(uint8* out) {
    if (at >= length) return false;
    *out = bytes[at++];
    return true;
  }
  int32 word(int32 offset) const { return bytes[at + offset] | (bytes[at + offset + 1] << 8); }

  // A colour table, present when flags says so.
  bool colorTable(uint8 flags) { return !(flags & kColorTableFlag) || skip(3 * (2 << (flags & 7))); }

  // Data sub-blocks up to the empty one; their data bytes are counted.
  bool subBlocks(int64_t* dataBytes) {
    for (uint8 size = 1; size != 0;) {
      if (!byte(&size) || !skip(size)) return false;
      *dataBytes += size;
    }
    return true;
  }
};

struct FirstImage {
  bool seen = false;
  int32 width = 0, height = 0;
  int64_t dataBytes = 0;
};

// One image: header, colour table, LZW code size and data; the first one
// is kept, checked against the screen and the colour tables.
bool readImage(Reader* in, int32 screenWidth, int32 screenHeight, bool globalTable, FirstImage* first) {
  if (in->length - in->at < kImageHeaderBytes) return false;
  int32 left = in->word(0), top = in->word(2), width = in->word(4), height = in->word(6);
  uint8 flags = in->bytes[in->at + 8];
  in->skip(kImageHeaderBytes);
  uint8 codeSize = 0;
  int64_t dataBytes = 0;
  if (!in->colorTable(flags) || !in->byte(&codeSize) || !in->subBlocks(&dataBytes)) return false;
  if (first->seen) return true;
  *first = {true, width, height, dataBytes};
  return width > 0 && height > 0 && left + width <= screenWidth && top + height <= screenHeight &&
         (globalTable || (flags & kColorTableFlag)) && codeSize <= kLargestLzwCodeBits;
}

}  // namespace

bool GifPictureSize(const uint8* bytes, int32 length, int64_t mostPixels, int32* width, int32* height) {
  if (!bytes || length < kHeaderBytes + kScreenBytes) return false;
  if (std::memcmp(bytes, "GIF87a", 6) != 0 && std::memcmp(bytes, "GIF89a", 6) != 0) return false;
  Reader in{bytes, length, kHeaderBytes};
  int32 screenWidth = in.word(0), screenHeight = in.word(2);
  uint8 screenFlags = bytes[in.at + 4];
  in.skip(kScreenBytes);
  if (int64_t(screenWidth) * screenHeight > mostPixels || !in.colorTable(screenFlags)) return false;
  FirstImage first;
  for (uint8 introducer = 0; introducer != kTrailer;) {
    if (!in.byte(&introducer)) return false;
    uint8 label = 0;
    int64_t ignored = 0;
    bool read = introducer == kTrailer ||
                (introducer == kExtensionIntroducer && in.byte(&label) && in.subBlocks(&ignored)) ||
                (introducer == kImageIntroducer &&
                 readImage(&in, screenWidth, screenHeight, screenFlags & kColorTableFlag, &first));
    if (!read) return false;
  }
  int64_t pixels = int64_t(first.width) * first.height;
  // The first image lies within the screen, which is within mostPixels.
  if (!first.seen || !lzwCanHold(first.dataBytes, pixels)) return false;
  *width = first.width;
  *height = first.height;
  return true;
}
