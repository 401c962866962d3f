/*
 * Copies pixels between a document and interleaved buffers, in both directions. Gathering counts
 * the planes with PlaneCount, sizes the buffer and tries copyRows; a request that is scaled or
 * reaches past the edges goes sample by sample instead, through documentCoordinate and, for
 * padding, writePadding. Scattering has two routes as well: whole rows when the rectangle lies
 * inside and covers every plane, clipped pixels otherwise. Both directions raise a negative first
 * plane to 0, as PlaneCount does, so counts and addresses agree.
 */
#include "host/RequestData.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr Fixed kUnitRate = 0x10000;

bool rectEmpty(const Rect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// Document coordinate of a request coordinate at a rate: the rate is the
// sampling step, so request pixel x stands for document pixel x * rate
// (rate 3.0: every third pixel). Rounded down, also for negative positions.
int32 documentCoordinate(int32 requested, Fixed rate) {
  // A rate of zero or less counts as full size. copyRows compares the raw rate, so such a request
  // takes the sample-by-sample route.
  if (rate <= 0) rate = kUnitRate;
  int64_t scaled = int64_t(requested) * rate;
  int64_t quotient = scaled / kUnitRate;
  // Division truncates toward zero, so a negative remainder needs one step down: request pixel -1
  // at rate 0.5 scales to -32768, divides to 0 and becomes -1.
  if (scaled % kUnitRate != 0 && scaled < 0) --quotient;
  return int32(std::clamp<int64_t>(quotient, INT32_MIN, INT32_MAX));
}

// One padding sample at the document's depth.
void writePadding(uint8_t* out, int depth, int16 padding) {
  double value = (padding >= 0 && padding <= 255) ? padding / 255.0 : 0.0;
  if (depth == 8) {
    *out = uint8_t(padding >= 0 && padding <= 255 ? padding : 0);
  } else if (depth == 16) {
    // Full scale at 16 bits is 32768, not 65535, and adding 0.5 rounds to nearest: padding 128
    // gives 16448, 255 gives 32768.
    auto sample = uint16_t(value * 32768.0 + 0.5);
    std::memcpy(out, &sample, sizeof sample);
  } else {
    auto sample = float(value);
    std::memcpy(out, &sample, sizeof sample);
  }
}

bool insideImage(const HostImage& image, const Rect& rect) {
  return rect.left >= 0 && rect.top >= 0 && rect.right <= image.width && rect.bottom <= image.height;
}

// A request at the full rate inside the document, of whole pixels when it
// asks for every plane, copied a row or a pixel at a time: the same bytes
// as the sample-by-sample copy, without its per-sample arithmetic.
bool copyRows(const HostImage& image, const Rect& rect, int16 lo, int planes, Fixed rate, uint8_t* out) {
  // Nothing is written before this refusal, so the caller can still fill the buffer from its
  // start.
  if (rate != kUnitRate || !insideImage(image, rect)) return false;
  size_t width = size_t(rect.right - rect.left);
  size_t chunk = size_t(planes) * size_t(image.sampleBytes());
  int first = std::max<int>(lo, 0);
  for (int32 y = rect.top; y < rect.bottom; ++y) {
    const uint8_t* in = image.sampleAddress(rect.left, y, first);
    // A chunk as large as a pixel means every plane was asked for, so the row is one contiguous
    // run.
    if (chunk == image.pixelBytes()) {
      std::memcpy(out, in, width * chunk);
      out += width * chunk;
      continue;
    }
    for (size_t x = 0; x < width; ++x, out += chunk, in += image.pixelBytes()) std::memcpy(out, in, chunk);
  }
  return true;
}

}  // namespace

// With three planes, lo 1 and hi 5 clip to 1..2 and give 2; lo 3 leaves nothing and gives 0.
int PlaneCount(const HostImage& image, int16 lo, int16 hi) {
  int top = std::min<int>(hi, image.planes() - 1);
  int bottom = std::max<int>(lo, 0);
  return top >= bottom ? top - bottom + 1 : 0;
}

int32 GatherRequest(const HostImage& image, const Rect& rect, int16 lo, int16 hi, Fixed rate, int16 padding,
                    std::vector<uint8_t>* buffer) {
  int planes = PlaneCount(image, lo, hi);
  buffer->clear();
  // An image without pixels must stop here: the clamps below need an upper bound of at least 0.
  if (rectEmpty(rect) || planes == 0 || image.width == 0 || image.height == 0) return 0;
  int sampleBytes = image.sampleBytes();
  int32 width = rect.right - rect.left;
  int32 rowBytes = width * planes * sampleBytes;
  buffer->resize(size_t(rowBytes) * size_t(rect.bottom - rect.top));
  uint8_t* out = buffer->data();
  if (copyRows(image, rect, lo, planes, rate, out)) return rowBytes;
  bool replicate = padding == plugInWantsEdgeReplication;
  for (int32 y = rect.top; y < rect.bottom; ++y) {
    int32 sy = documentCoordinate(y, rate);
    for (int32 x = rect.left; x < rect.right; ++x) {
      int32 sx = documentCoordinate(x, rate);
      bool inside = sx >= 0 && sy >= 0 && sx < image.width && sy < image.height;
      int32 cx = std::clamp(sx, 0, image.width - 1);
      int32 cy = std::clamp(sy, 0, image.height - 1);
      for (int p = 0; p < planes; ++p, out += sampleBytes) {
        if (inside || replicate)
          std::memcpy(out, image.sampleAddress(cx, cy, std::max<int>(lo, 0) + p), size_t(sampleBytes));
        else
          writePadding(out, image.depth, padding);
      }
    }
  }
  return rowBytes;
}

void ScatterOutput(HostImage* image, const Rect& rect, int16 lo, int16 hi, const std::vector<uint8_t>& buffer) {
  int planes = PlaneCount(*image, lo, hi);
  if (rectEmpty(rect) || planes == 0 || buffer.empty()) return;
  int sampleBytes = image->sampleBytes();
  size_t rowBytes = size_t(rect.right - rect.left) * size_t(planes) * size_t(sampleBytes);
  if (planes == image->planes() && insideImage(*image, rect) &&
      buffer.size() >= rowBytes * size_t(rect.bottom - rect.top)) {
    // Whole pixels inside the document: one copy a row.
    for (int32 y = rect.top; y < rect.bottom; ++y)
      std::memcpy(image->sampleAddress(rect.left, y, 0), buffer.data() + size_t(y - rect.top) * rowBytes, rowBytes);
    return;
  }
  for (int32 y = std::max<int32>(rect.top, 0); y < std::min<int32>(rect.bottom, image->height); ++y) {
    // Offsets count from the rectangle's own corner, not the clipped one: with top -2, document
    // row 0 is the buffer's third row.
    const uint8_t* row = buffer.data() + size_t(y - rect.top) * rowBytes;
    for (int32 x = std::max<int32>(rect.left, 0); x < std::min<int32>(rect.right, image->width); ++x) {
      const uint8_t* pixel = row + size_t(x - rect.left) * size_t(planes) * size_t(sampleBytes);
      std::memcpy(image->sampleAddress(x, y, std::max<int>(lo, 0)), pixel, size_t(planes) * size_t(sampleBytes));
    }
  }
}
