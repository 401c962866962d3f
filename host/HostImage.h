// The document the substitute host filters: one layer of interleaved samples.
//
// Pixels are stored row by row, top row first; each pixel holds the colour
// planes (1 grey or 3 RGB) followed by the alpha plane when there is one.
// Samples are as the plug-in interface defines them: 8-bit 0..255, 16-bit
// 0..32768 (not 65535), 32-bit float 0..1. Conversions to and from file
// formats happen in ImageFiles, never here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HostImage {
  int32_t width = 0;
  int32_t height = 0;
  int depth = 8;        // bits per sample: 8, 16 or 32
  bool colour = true;   // RGB; false: grey
  bool alpha = false;   // a transparency plane follows the colour planes
  std::vector<uint8_t> samples;  // rowBytes() * height bytes

  int colourPlanes() const { return colour ? 3 : 1; }
  int planes() const { return colourPlanes() + (alpha ? 1 : 0); }
  int sampleBytes() const { return depth / 8; }
  size_t pixelBytes() const { return size_t(planes()) * size_t(sampleBytes()); }
  size_t rowBytes() const { return pixelBytes() * size_t(width); }
  uint8_t* sampleAddress(int32_t x, int32_t y, int plane) {
    return samples.data() + size_t(y) * rowBytes() + size_t(x) * pixelBytes() +
           size_t(plane) * size_t(sampleBytes());
  }
  const uint8_t* sampleAddress(int32_t x, int32_t y, int plane) const {
    return const_cast<HostImage*>(this)->sampleAddress(x, y, plane);
  }
};

// The largest sample value at a depth: 255, 32768, or 1.0 for floats.
constexpr double MaxSampleValue(int depth) { return depth == 8 ? 255.0 : depth == 16 ? 32768.0 : 1.0; }

// A canvas of the given shape: colour planes black, alpha fully transparent.
HostImage BlankImage(int32_t width, int32_t height, int depth, bool colour, bool alpha);

// Why a canvas of the given shape (sides of 1 to kMaxImageSide, checked
// before) cannot be made:
// its samples would take more than a quarter of the memory the program may
// take, the bound of every input (host/InputMemory.h), as the render holds
// several blocks of the document's size beside it. The message names the
// shape, its bytes and the bound; empty when the canvas can be made.
std::string CanvasMemoryProblem(int32_t width, int32_t height, int depth, bool colour, bool alpha);

// The plug-in interface's image mode of this document (grey or RGB at its depth).
int16_t ImageModeOf(const HostImage& image);
