// Support for the JPEG tests: an instance with a live preset preview, 8-bit
// RGB pictures moved in and out of pyramids, PNM files read back from
// djpeg, the standard JPEG tools run on bytes, and picture comparison.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Storage.h"
#include "tests/support/HandMadeInstance.h"

// An 8-bit picture, `channels` bytes a pixel, rows from the top.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  int channels = 3;
  std::vector<uint8_t> bytes;
  uint8_t at(int32_t x, int32_t y, int c) const { return bytes[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)]; }
};

// A hand-made instance during a run: Storage with filled filter tables, an
// advance-state callback, and the 128 x 128 preview allocated (painted black).
struct PreviewInstance {
  PreviewInstance();
  ~PreviewInstance();
  PreviewInstance(const PreviewInstance&) = delete;
  PreviewInstance& operator=(const PreviewInstance&) = delete;
  Globals* g() { return &hand.globals; }

  HandMadeInstance hand;
  std::unique_ptr<Storage> storage;
};

// A smooth colourful test picture (gradients and soft discs), deterministic.
Picture TestPicture(int32_t width, int32_t height);

// Level 0 of a kPyrColor32bit pyramid as RGB, and an RGB picture into it
// (smaller levels rebuilt).
Picture ReadRGB(const PyramidDescriptor* pyramid);
void WriteRGB(PyramidDescriptor* pyramid, const Picture& picture);

// PSNR in dB over the channels of two pictures of one size (99 when equal).
double Psnr(const Picture& a, const Picture& b);

// A PPM (P6) or PGM (P5) file; nullopt when it cannot be read.
std::optional<Picture> ReadPnm(const std::string& path);
void WritePpm(const std::string& path, const Picture& picture);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadAllBytes(const std::string& path);

// The output of a shell command, or nullopt when it fails or the tool is missing.
std::optional<std::string> RunTool(const std::string& tool, const std::string& arguments);
