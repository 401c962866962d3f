// Small helpers for the pyramid tests: plain-array pictures of a level, an
// allocated pyramid that frees itself, and moving pixels between the two
// through the pixel accessors.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Storage.h"
#include "pyramids/PyramidDescriptor.h"

// A row-major picture of one level: width x height pixels of `channels`
// values each. Integer kinds hold their channel values (colour kinds
// unpacked ch1..ch4, slopes sign-extended), float kinds their floats.
template <typename T>
struct PlainImage {
  int32 width = 0;
  int32 height = 0;
  int32 channels = 1;
  std::vector<T> values;

  PlainImage() = default;
  PlainImage(int32 w, int32 h, int32 c) : width(w), height(h), channels(c), values(size_t(w) * size_t(h) * size_t(c)) {}

  T& at(int32 x, int32 y, int32 c = 0) { return values[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)]; }
  const T& at(int32 x, int32 y, int32 c = 0) const {
    return values[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)];
  }
  // Coordinates outside the picture read the nearest edge pixel.
  const T& clamped(int32 x, int32 y, int32 c = 0) const {
    return at(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1), c);
  }
};

using IntImage = PlainImage<int32>;
using FloatImage = PlainImage<float>;

// The kinds a pyramid can be allocated with, and what they hold.
int32 ChannelsOfKind(int32 kind);
bool IsFloatKind(int32 kind);
std::string KindName(int32 kind);

// A zero-filled Globals without a host record (every block comes from the
// platform allocator) whose Storage holds filled filter tables.
struct SamplerEnvironment {
  Storage storage{};
  Globals globals{};
  SamplerEnvironment();
  SamplerEnvironment(const SamplerEnvironment&) = delete;
  SamplerEnvironment& operator=(const SamplerEnvironment&) = delete;
};

// A pyramid bound to `globals` and allocated at construction, disposed at
// destruction. ok() tells whether the allocation succeeded.
class TestPyramid {
 public:
  TestPyramid(Globals* globals, int32 width, int32 height, int32 kind, uint8 edgeMode = 0);
  ~TestPyramid();
  TestPyramid(const TestPyramid&) = delete;
  TestPyramid& operator=(const TestPyramid&) = delete;

  bool ok() const { return ok_; }
  PyramidDescriptor* get() { return &pyramid_; }
  const PyramidDescriptor* get() const { return &pyramid_; }
  PyramidDescriptor* operator->() { return &pyramid_; }
  const PyramidDescriptor* operator->() const { return &pyramid_; }

 private:
  PyramidDescriptor pyramid_{};
  bool ok_ = false;
};

// Writes a picture into a level (its size must match the level's) through
// the setters of the pyramid's kind; kinds without a setter of their own
// (kPyrGray16bit, kPyrGray16bitUnit, kPyrGray32bitFloat) are stored at the
// pixel's address.
void WriteLevel(PyramidDescriptor* pyramid, int32 level, const IntImage& image);
void WriteLevel(PyramidDescriptor* pyramid, int32 level, const FloatImage& image);

// Reads a whole level through the readers of the pyramid's kind.
IntImage ReadIntLevel(const PyramidDescriptor* pyramid, int32 level);
FloatImage ReadFloatLevel(const PyramidDescriptor* pyramid, int32 level);

// Random content in the stored range of an integer kind. The picture is cut
// into 32 x 32 blocks that take turns being uniform noise, a flat block at
// the top of the stored range and noise near the top, so the caps and
// clamps of the reduction are reached as well as ordinary values.
IntImage RandomIntImage(int32 width, int32 height, int32 kind, unsigned seed);
// The same for the float kinds: noise in -2..70000 with flat blocks of
// 70000 and -1 and noise in 0..1.
FloatImage RandomFloatImage(int32 width, int32 height, int32 kind, unsigned seed);
// Uniform noise in lo..hi (inclusive) in every channel.
IntImage UniformIntImage(int32 width, int32 height, int32 channels, int32 lo, int32 hi, unsigned seed);
FloatImage UniformFloatImage(int32 width, int32 height, int32 channels, float lo, float hi, unsigned seed);

// The 5 x 5 sampler of the pyramid's kind at pixel position (x, y): one
// value for kPyrGray8bit, four for the colour kinds.
std::vector<float> SampleAnyKind(const Globals* g, const PyramidDescriptor* p, int32 level, float x, float y);

