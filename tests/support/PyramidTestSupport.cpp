/*
 * Moves plain pictures in and out of single pyramid levels and makes the random pictures to fill
 * them with. The pyramid's kind steers everything: it sets the channel count of an image, the
 * accessor used to store or fetch a pixel, and the range of the random values. Integer kinds go
 * through IntImage and float kinds through FloatImage. WriteLevel changes only the level it is
 * given, so the others keep what they held. The random pictures depend only on their arguments, so
 * a failing case can be repeated from its seed.
 */
#include "tests/support/PyramidTestSupport.h"

#include <cstring>
#include <random>

#include "pyramids/FilterTables.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PixelSamplers.h"
#include "pyramids/PyramidAllocation.h"

// Slopes count three channels although their accessors pass four values; a kind not listed counts
// as one channel.
int32 ChannelsOfKind(int32 kind) {
  switch (kind) {
    case kPyrColor32bit:
    case kPyrColor64bit:
    case kPyrColor128bit:
      return 4;
    case kPyrSlopes48bit:
      return 3;
    default:
      return 1;
  }
}

// These are the two kinds that the FloatImage form of WriteLevel stores; the IntImage form leaves
// them untouched.
bool IsFloatKind(int32 kind) { return kind == kPyrGray32bitFloat || kind == kPyrColor128bit; }

std::string KindName(int32 kind) {
  switch (kind) {
    case kPyrGray8bit: return "kPyrGray8bit";
    case kPyrGray16bit: return "kPyrGray16bit";
    case kPyrGray16bitUnit: return "kPyrGray16bitUnit";
    case kPyrColor32bit: return "kPyrColor32bit";
    case kPyrColor64bit: return "kPyrColor64bit";
    case kPyrGray32bitFloat: return "kPyrGray32bitFloat";
    case kPyrSlopes48bit: return "kPyrSlopes48bit";
    case kPyrColor128bit: return "kPyrColor128bit";
    default: return "kind " + std::to_string(kind);
  }
}

// The globals point at this object's own storage, and the filter tables are filled in that same
// storage, so samplers given these globals find them.
SamplerEnvironment::SamplerEnvironment() {
  globals.storage = &storage;
  FillGaussianPyrTables(&storage);
}

// A constructor cannot return the outcome, so it is kept in ok_. The procs are set before the
// allocation is tried.
TestPyramid::TestPyramid(Globals* globals, int32 width, int32 height, int32 kind, uint8 edgeMode) {
  InitPyramidProcs(&pyramid_, globals);
  ok_ = TryToAllocatePyramid_new(&pyramid_, width, height, kind, edgeMode);
}

// This runs whether or not the allocation succeeded.
TestPyramid::~TestPyramid() { DisposePyramidData(&pyramid_); }

namespace {

// The getters return a float sample as its bit pattern in an int32. Copying the bits turns
// 0x3F800000 into 1.0, where a plain conversion would give 1065353216.0.
float FloatFromBits(int32 bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

// The image sets the loop bounds, and its channel count must suit the kind, since four-channel
// kinds read channels 0 to 3. Float kinds fall through to the default and nothing is written.
void WriteLevel(PyramidDescriptor* p, int32 level, const IntImage& image) {
  for (int32 y = 0; y < image.height; ++y)
    for (int32 x = 0; x < image.width; ++x) {
      switch (p->pyrkind) {
        case kPyrGray8bit:
          set_pyramid_sample_point1(x, y, p, level, image.at(x, y));
          break;
        case kPyrGray16bit:
        case kPyrGray16bitUnit:
          // Both 16-bit greys are stored directly at the pixel's address, and a null address skips
          // the pixel. The cast keeps the low 16 bits, so 65536 would be stored as 0.
          if (uint8* a = PyrWritableAddress(p, x, y, level)) PyrStore<uint16>(a, 0, uint16(image.at(x, y)));
          break;
        case kPyrColor32bit:
          set_pyramid_sample_point4(x, y, p, level, image.at(x, y, 0), image.at(x, y, 1), image.at(x, y, 2),
                                    image.at(x, y, 3));
          break;
        case kPyrColor64bit:
          set_pyramid_sample_point64bit(x, y, p, level, image.at(x, y, 0), image.at(x, y, 1), image.at(x, y, 2),
                                        image.at(x, y, 3));
          break;
        case kPyrSlopes48bit:
          // Only three channels come from the image; the fourth argument is filled with 0.
          set_pyramid_sample_pointColor(x, y, p, level, image.at(x, y, 0), image.at(x, y, 1), image.at(x, y, 2), 0);
          break;
        default:
          break;
      }
    }
}

// Kinds other than the two float ones are passed over without a write.
void WriteLevel(PyramidDescriptor* p, int32 level, const FloatImage& image) {
  for (int32 y = 0; y < image.height; ++y)
    for (int32 x = 0; x < image.width; ++x) {
      if (p->pyrkind == kPyrColor128bit) {
        set_pyramid_sample_point128bit_floats(x, y, p, level, image.at(x, y, 0), image.at(x, y, 1),
                                              image.at(x, y, 2), image.at(x, y, 3));
      } else if (p->pyrkind == kPyrGray32bitFloat) {
        if (uint8* a = PyrWritableAddress(p, x, y, level)) PyrStore<float>(a, 0, image.at(x, y));
      }
    }
}

// The image takes its size from the level itself. This is for integer kinds: a grey float sample
// would arrive as its bit pattern.
IntImage ReadIntLevel(const PyramidDescriptor* p, int32 level) {
  IntImage image(p->levelWidth[level], p->levelHeight[level], ChannelsOfKind(p->pyrkind));
  for (int32 y = 0; y < image.height; ++y)
    for (int32 x = 0; x < image.width; ++x) {
      if (image.channels == 1) {
        image.at(x, y) = get_pyramid_sample_pointGray(x, y, p, level);
      } else {
        // Four values are always fetched, but only as many as the image has channels are kept, so
        // slopes lose the fourth.
        int32 c[4] = {0, 0, 0, 0};
        get_pyramid_sample_pointColorcall(x, y, p, level, &c[0], &c[1], &c[2], &c[3]);
        for (int32 i = 0; i < image.channels; ++i) image.at(x, y, i) = c[i];
      }
    }
  return image;
}

FloatImage ReadFloatLevel(const PyramidDescriptor* p, int32 level) {
  FloatImage image(p->levelWidth[level], p->levelHeight[level], ChannelsOfKind(p->pyrkind));
  for (int32 y = 0; y < image.height; ++y)
    for (int32 x = 0; x < image.width; ++x) {
      if (p->pyrkind == kPyrColor128bit) {
        int32 c[4];
        get_pyramid_sample_point128bitcall(x, y, p, level, &c[0], &c[1], &c[2], &c[3]);
        for (int i = 0; i < 4; ++i) image.at(x, y, i) = FloatFromBits(c[i]);
      } else {
        // The grey getter serves float pyramids too, with the sample's bits in its integer result.
        image.at(x, y) = FloatFromBits(get_pyramid_sample_pointGray(x, y, p, level));
      }
    }
  return image;
}

namespace {

// A picture in 32-pixel squares of three zones (random, flat at the limits,
// random near the top), filled pixel by pixel in reading order, each value
// from value(zone, channel).
template <typename T, typename Value>
PlainImage<T> zonedImage(int32 width, int32 height, int32 channels, Value value) {
  PlainImage<T> image(width, height, channels);
  for (int32 y = 0; y < height; ++y)
    for (int32 x = 0; x < width; ++x)
      for (int32 c = 0; c < channels; ++c) image.at(x, y, c) = value(((x >> 5) + (y >> 5)) % 3, c);
  return image;
}

}  // namespace

IntImage RandomIntImage(int32 width, int32 height, int32 kind, unsigned seed) {
  // The stored range of each kind and the value at its top.
  int32 lo = 0, hi = 255, top = 255;
  switch (kind) {
    case kPyrGray16bit:
    case kPyrGray16bitUnit:
    case kPyrColor64bit:
      hi = 65535;
      top = 65535;
      break;
    case kPyrSlopes48bit:
      // Slopes are signed 16-bit values, unlike the other kinds, which start at 0.
      lo = -32768;
      hi = 32767;
      top = 32767;
      break;
    default:
      break;
  }
  // One generator runs through the whole picture, so the order of the pixels is part of the
  // result: changing it changes every later random value. The standard fixes the generator's
  // sequence but not the distribution's, so pictures may differ between standard libraries.
  std::mt19937 rng(seed);
  return zonedImage<int32>(width, height, ChannelsOfKind(kind), [&](int32 zone, int32 c) {
    if (zone == 0) return std::uniform_int_distribution<int32>(lo, hi)(rng);
    // Flat at the top; slopes alternate top and bottom by channel.
    if (zone == 1) return (kind == kPyrSlopes48bit && (c & 1)) ? lo : top;
    // The top eighth of the range: 224 to 255 for 8 bits, 57344 to 65535 for 16 bits and 28672 to
    // 32767 for slopes.
    return std::uniform_int_distribution<int32>(hi - hi / 8, hi)(rng);
  });
}

FloatImage RandomFloatImage(int32 width, int32 height, int32 kind, unsigned seed) {
  std::mt19937 rng(seed);
  return zonedImage<float>(width, height, ChannelsOfKind(kind), [&](int32 zone, int32 c) {
    // The range reaches below 0 and above 65535, so it holds values that no unsigned 16-bit sample
    // could.
    if (zone == 0) return std::uniform_real_distribution<float>(-2.0f, 70000.0f)(rng);
    // Neighbouring channels get opposite extremes; a single-channel picture has 70000 throughout
    // this zone.
    if (zone == 1) return (c & 1) ? -1.0f : 70000.0f;
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
  });
}

namespace {

// Every value drawn independently from [lo, hi] by the given distribution.
template <typename T, typename Distribution>
PlainImage<T> uniformImage(int32 width, int32 height, int32 channels, Distribution dist, unsigned seed) {
  // Generator and distribution start afresh for each image, so earlier calls have no influence.
  std::mt19937 rng(seed);
  PlainImage<T> image(width, height, channels);
  for (T& v : image.values) v = dist(rng);
  return image;
}

}  // namespace

IntImage UniformIntImage(int32 width, int32 height, int32 channels, int32 lo, int32 hi, unsigned seed) {
  return uniformImage<int32>(width, height, channels, std::uniform_int_distribution<int32>(lo, hi), seed);
}

FloatImage UniformFloatImage(int32 width, int32 height, int32 channels, float lo, float hi, unsigned seed) {
  return uniformImage<float>(width, height, channels, std::uniform_real_distribution<float>(lo, hi), seed);
}

// The 8-bit grey kind gives one value and the colour kinds four. A kind with no case here, such as
// the slopes or the 16-bit greys, gives four zeros, so a caller must not take those for a sample.
std::vector<float> SampleAnyKind(const Globals* g, const PyramidDescriptor* p, int32 level, float x, float y) {
  float c[4] = {0, 0, 0, 0};
  switch (p->pyrkind) {
    case kPyrGray8bit: return {gauss_pyramid_sample1(g, p, level, x, y)};
    case kPyrColor32bit: gauss_pyramid_sample4(g, p, level, x, y, &c[0], &c[1], &c[2], &c[3]); break;
    case kPyrColor64bit: gauss_pyramid_sample64bit(g, p, level, x, y, &c[0], &c[1], &c[2], &c[3]); break;
    case kPyrColor128bit: gauss_pyramid_sample128bit(g, p, level, x, y, &c[0], &c[1], &c[2], &c[3]); break;
    default: break;
  }
  return {c[0], c[1], c[2], c[3]};
}
