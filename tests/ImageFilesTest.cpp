// Loading and saving documents as PNG and TIFF. ImageMagick and Python's
// imaging library serve as independent readers of what we write and writers
// of what we read, and pngcheck checks the structure of the PNG files we
// write; the 16-bit scale conversions are also checked against values worked
// out by hand.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "host/HostThreads.h"
#include "host/ImageFiles.h"
#include "host/PngEncoder.h"
#include "tests/support/Python.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WithoutRoot.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Files, folders and outside programs.

std::string readBytes(const std::string& path) {
  // A path that cannot be opened gives an empty string, the same as an empty file, so a caller
  // sees the problem as a failed comparison and not as an error here.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// next call opens the file. Contents already under that name are replaced.
void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A fresh folder under the test temporary folder, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
    // writable buffer; afterwards pattern holds the real folder name.
    std::string pattern = ::testing::TempDir() + "kesmara-images-XXXXXX";
    // A fatal assertion cannot be used in a constructor, so the failure is recorded and
    // construction goes on.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    // Tests may take write permission away from a folder inside this one, and an ordinary user
    // cannot remove entries from such a folder. The owner's rights are added back while walking:
    // each folder is handled before the iterator steps into it, so its contents can then be listed
    // and removed.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  // A copy would remove the folder when it is destroyed, while the original is still using it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Nothing is created here. The name may also hold a folder part that does not exist, as the
  // MissingFolder case of the failing saves does.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so without sorting the comparisons with expected lists
    // would depend on the file system.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};


std::string findConvert() {
  std::optional<std::string> found = RunCommand("command -v convert 2>/dev/null");
  if (!found) return "";
  // The shell ends its answer with a newline, which would otherwise become part of the program's
  // name. If the answer is blank throughout, find_last_not_of gives npos, npos + 1 wraps to 0 and
  // the whole string is erased, which leaves the empty string that means "not found".
  found->erase(found->find_last_not_of(" \n") + 1);
  return *found;
}

// The search starts a shell, so it runs once, on first use, and the answer is kept for the rest of
// the process. An empty string means there is no convert, and REQUIRE_CONVERT tests for that
// before a caller may run it.
const std::string& convertProgram() {
  static const std::string program = findConvert();
  return program;
}

// Kept for the whole process in the same way; the empty string stands for no Python that can
// import both modules.
const std::string& pythonWithPil() {
  static const std::string python = FindPython("PIL numpy").value_or("");
  return python;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body and
// not in a helper that returns a value. The skip sits in the else branch with the if already
// complete, so an else that follows the macro cannot attach to the macro's own if.
#define REQUIRE_CONVERT()        \
  if (!convertProgram().empty()) \
    ;                            \
  else                           \
    GTEST_SKIP() << "ImageMagick's convert is not on PATH: no outside program to check these files against"

// Built like REQUIRE_CONVERT, with the same restriction to test bodies.
#define REQUIRE_PIL()           \
  if (!pythonWithPil().empty()) \
    ;                           \
  else                          \
    GTEST_SKIP() << "no python3 on PATH, nor /usr/bin/python3, imports PIL and numpy: no second outside reader"

// Runs convert with the given arguments; what it printed, or nothing if it failed.
std::optional<std::string> magick(const std::string& arguments) {
  // Just the program's path is quoted. The arguments reach the shell as they are, so that one
  // string can carry several options, and callers must quote the file names in them.
  return RunCommand(ShellQuote(convertProgram()) + " " + arguments);
}

// ---------------------------------------------------------------------------
// Documents, their samples and the 16-bit scale rule.

size_t sampleCount(const HostImage& image) { return image.samples.size() / size_t(image.sampleBytes()); }

// The index counts samples, not pixels or bytes: plane c of pixel p is at p * planes() + c.
// Integer samples and floats both fit a double exactly, so callers may compare results with ==. A
// depth other than 8 or 16 is read as float.
double sampleAt(const HostImage& image, size_t index) {
  const uint8_t* p = image.samples.data() + index * size_t(image.sampleBytes());
  uint16_t u16;
  float f32;
  switch (image.depth) {
    case 8:
      return *p;
    case 16:
      // The samples are stored as plain bytes, so wider values are copied out and not read through
      // a cast pointer, which would break the alignment and aliasing rules. The comma makes the
      // copy happen first and then yields the copied value.
      return (std::memcpy(&u16, p, 2), u16);
    default:
      return (std::memcpy(&f32, p, 4), f32);
  }
}

// The inverse of sampleAt, with the same index. Integer depths drop a fraction, and the value must
// lie within the depth's range, because converting a double that does not fit the integer type is
// undefined.
void setSampleAt(HostImage* image, size_t index, double value) {
  uint8_t* p = image->samples.data() + index * size_t(image->sampleBytes());
  uint16_t u16 = uint16_t(value);
  float f32 = float(value);
  switch (image->depth) {
    case 8:
      *p = uint8_t(value);
      break;
    case 16:
      std::memcpy(p, &u16, 2);
      break;
    default:
      std::memcpy(p, &f32, 4);
      break;
  }
}

// Values that differ from sample to sample and include the depth's extremes.
double patternValue(int depth, size_t i) {
  // Sample 0 is the smallest value and sample 1 the largest, so an image of two samples already
  // covers both ends of the scale.
  if (i < 2) return i == 0 ? 0.0 : MaxSampleValue(depth);
  switch (depth) {
    case 8:
      // The factor 53 is odd and so shares no divisor with 256: the values repeat only after 256
      // samples. Sample 2 is 2 * 53 + 7 = 113.
      return double((i * 53 + 7) % 256);
    case 16:
      // The modulus is 32769 and not 32768 because the 16-bit document scale includes 32768
      // itself. Sample 8 gives 32805, which wraps to 36.
      return double((i * 4099 + 13) % 32769);
    default:
      // The result stays below 1: sample 9 is 1.1111103, which becomes 0.1111103.
      return std::fmod(double(i) * 0.1234567, 1.0);
  }
}

// The pattern runs through the samples in storage order, alpha included, so swapped planes or
// shifted rows change the values that a comparison sees.
HostImage patternImage(int depth, bool colour, bool alpha, int32_t width = 13, int32_t height = 7) {
  HostImage image = BlankImage(width, height, depth, colour, alpha);
  for (size_t i = 0; i < sampleCount(image); ++i) setSampleAt(&image, i, patternValue(depth, i));
  return image;
}

// The rule between a 16-bit document's 0..32768 and a file's 0..65535.
uint32_t fileFromDocument16(uint32_t d) { return (std::min(d, 32768u) * 65535u + 16384u) / 32768u; }
// Adding 32767 before dividing by 65535 rounds to the nearest value. No exact half can occur, as
// the divisor is odd. File value 1 gives 65535 / 65535 = 1, and 2 gives 98303 / 65535 = 1. The
// largest sum, for 65535, is 2147483647, which fits 32 bits.
uint32_t documentFromFile16(uint32_t v) { return (v * 32768u + 32767u) / 65535u; }

// A document sample as a 16-bit value of the file, which is how ImageMagick
// reports samples with -depth 16 (it reads floats into 16-bit values too).
double as16BitFileValue(int depth, double sample) {
  // An 8-bit value v becomes v * 257, which repeats the byte, so 255 turns into 65535. Floats are
  // clamped first because a 16-bit reading cannot show values outside 0..1; 0.5 gives 32767.5,
  // which rounds up to 32768.
  switch (depth) {
    case 8:
      return sample * 257.0;
    case 16:
      return fileFromDocument16(uint32_t(sample));
    default:
      return std::round(std::clamp(sample, 0.0, 1.0) * 65535.0);
  }
}

::testing::AssertionResult sameDocument(const HostImage& actual, const HostImage& expected) {
  // The shape is settled first because the sample comparison depends on it: with another depth or
  // plane count the same index would mean a different sample.
  if (actual.width != expected.width || actual.height != expected.height || actual.depth != expected.depth ||
      actual.colour != expected.colour || actual.alpha != expected.alpha)
    return ::testing::AssertionFailure() << "shape " << actual.width << "x" << actual.height << " depth "
                                         << actual.depth << " colour " << actual.colour << " alpha " << actual.alpha
                                         << ", want " << expected.width << "x" << expected.height << " depth "
                                         << expected.depth << " colour " << expected.colour << " alpha "
                                         << expected.alpha;
  // The comparison is exact, for floats too, and stops at the first difference. The loop runs over
  // the expected count, so actual must hold as many samples as its shape says.
  for (size_t i = 0; i < sampleCount(expected); ++i)
    if (sampleAt(actual, i) != sampleAt(expected, i))
      return ::testing::AssertionFailure()
             << "sample " << i << " is " << sampleAt(actual, i) << ", want " << sampleAt(expected, i);
  return ::testing::AssertionSuccess();
}

// The shapes a document can take, and the extensions that pick each format.
struct Shape {
  // Includes the leading dot: it is appended to file names as it stands, and shapeName skips its
  // first character.
  const char* extension;
  // 8 or 16 bits of integer, or 32 bits of float.
  int depth;
  bool colour;
  bool alpha;
};

// Test names may hold only letters, digits and underscores and must differ within a suite, so the
// dot is dropped and each property adds its part. A 16-bit colour TIFF with alpha is called
// "tif16RgbAlpha".
std::string shapeName(const Shape& shape) {
  std::string extension = shape.extension + 1;
  extension.erase(std::remove(extension.begin(), extension.end(), '.'), extension.end());
  return extension + std::to_string(shape.depth) + (shape.colour ? "Rgb" : "Grey") + (shape.alpha ? "Alpha" : "");
}

// Cases print by name in test listings and failure messages.
void PrintTo(const Shape& shape, std::ostream* os) { *os << shapeName(shape); }

// Gives 20 shapes: two depths for PNG and three for TIFF, each in grey or colour, with or without
// alpha. The float PNG is left out because saving one is refused, which the FloatToPng case
// checks.
std::vector<Shape> everySavableShape() {
  std::vector<Shape> shapes;
  for (const char* extension : {".png", ".tif"})
    for (int depth : {8, 16, 32})
      for (bool colour : {false, true})
        for (bool alpha : {false, true})
          if (depth != 32 || std::string(extension) != ".png") shapes.push_back({extension, depth, colour, alpha});
  return shapes;
}

// ImageMagick's names for headerless pixel data with these channels in this order; magickWrite
// puts the name before the raw file's path.
const char* rawMap(bool colour, bool alpha) { return colour ? (alpha ? "rgba" : "rgb") : (alpha ? "graya" : "gray"); }

// ---------------------------------------------------------------------------
// ImageMagick as the outside reader and writer.

// What ImageMagick says a file holds: "WIDTH HEIGHT DEPTH CHANNELS".
std::string magickDescription(const std::string& path) {
  // The text used on failure equals no expected description, so an unreadable file shows up as a
  // plain mismatch in the test's message.
  return magick(ShellQuote(path) + " -format '%w %h %z %[channels]' info:").value_or("(unreadable)");
}

// Must follow the format string of magickDescription word for word. A 13 x 7 colour document with
// alpha at 16 bits gives "13 7 16 srgba".
std::string expectedDescription(const HostImage& image) {
  return std::to_string(image.width) + " " + std::to_string(image.height) + " " + std::to_string(image.depth) + " " +
         (image.colour ? "srgb" : "gray") + (image.alpha ? "a" : "");
}

// Compares the file, as ImageMagick reads it into 16-bit RGBA, with the document.
::testing::AssertionResult magickSeesDocument(const std::string& path, const HostImage& image) {
  std::optional<std::string> raw = magick(ShellQuote(path) + " -depth 16 -endian MSB rgba:-");
  size_t pixels = size_t(image.width) * size_t(image.height);
  // Each pixel is four channels of two bytes, so 91 pixels need 728 bytes. The size is checked
  // before the loop because the reads below rely on it.
  if (!raw || raw->size() != pixels * 8)
    return ::testing::AssertionFailure() << "ImageMagick did not give " << pixels << " RGBA pixels";
  // Integer samples must match exactly. For floats, ImageMagick's own conversion to 16 bits may
  // round to the neighbouring value, so a difference of one step is accepted.
  const double tolerance = image.depth == 32 ? 1.0 : 0.0;
  for (size_t p = 0; p < pixels; ++p)
    for (int channel = 0; channel < 4; ++channel) {
      const uint8_t* q = reinterpret_cast<const uint8_t*>(raw->data()) + p * 8 + size_t(channel) * 2;
      double seen = q[0] << 8 | q[1];
      // Maps an RGBA channel to the document's plane. Alpha lies just after the colour planes, and
      // in a grey document red, green and blue must all equal plane 0. A document without alpha is
      // expected to read as fully opaque, 65535.
      int plane = channel == 3 ? image.colourPlanes() : image.colour ? channel : 0;
      double expected =
          channel == 3 && !image.alpha
              ? 65535.0
              : as16BitFileValue(image.depth, sampleAt(image, p * size_t(image.planes()) + size_t(plane)));
      if (std::fabs(seen - expected) > tolerance)
        return ::testing::AssertionFailure() << "pixel " << p << " channel " << channel << ": ImageMagick reads "
                                             << seen << ", the document says " << expected;
    }
  return ::testing::AssertionSuccess();
}

// Raw samples in the file's scale, for ImageMagick to turn into a file.
struct RawImage {
  int depth;  // 8 or 16: raw 16-bit samples also feed 32-bit float files
  bool colour;
  bool alpha;
  int32_t width;
  int32_t height;
  // Pixel by pixel with the channels together, in the file's scale: up to 255 or 65535, not the
  // document's 32768.
  std::vector<uint32_t> values;
};

// Packs the values into headerless bytes, stores them as source.raw and lets convert build the
// target from them. False means that convert failed. The target may begin with an ImageMagick
// format prefix such as "PNG8:", which stays inside the quotes with the path.
bool magickWrite(const ScratchDir& dir, const RawImage& raw, const std::string& options, const std::string& target) {
  std::string bytes;
  for (uint32_t value : raw.values) {
    // The high byte goes first to match the "-endian MSB" passed below: 0x1234 is stored as 12 34.
    // An 8-bit value is just its low byte.
    if (raw.depth == 16) bytes += char(value >> 8);
    bytes += char(value & 0xff);
  }
  // The raw file stays in the folder beside the target, so a test that lists the folder's names
  // after this call would see it too.
  std::string rawPath = dir.file("source.raw");
  writeBytes(rawPath, bytes);
  std::string size = std::to_string(raw.width) + "x" + std::to_string(raw.height);
  return magick("-size " + size + " -depth " + std::to_string(raw.depth) + " -endian MSB " +
                rawMap(raw.colour, raw.alpha) + ":" + ShellQuote(rawPath) + " " + options + " " + ShellQuote(target))
      .has_value();
}

// Options that make ImageMagick write exactly this shape.
std::string magickOptionsFor(const Shape& shape) {
  if (std::string(shape.extension) == ".png") {
    int colourType = (shape.colour ? 2 : 0) | (shape.alpha ? 4 : 0);
    return "-define png:bit-depth=" + std::to_string(shape.depth) + "",
           "-define png:color-type=" + std::to_string(colourType);
  }
  std::string type =
      shape.colour ? (shape.alpha ? "TrueColorAlpha" : "TrueColor") : (shape.alpha ? "GrayscaleAlpha" : "Grayscale");
  // ImageMagick 6 writes float TIFF only when compressed.
  return "-type " + type + " -depth " + std::to_string(shape.depth) +
         (shape.depth == 32 ? " -define quantum:format=floating-point -compress Zip" : "");
}

// Raw values of the shape's file scale, extremes first; 32-bit files get
// 16-bit values, which ImageMagick turns into floats of value / 65535.
RawImage rawPattern(const Shape& shape, int32_t width = 13, int32_t height = 7) {
  RawImage raw{shape.depth == 8 ? 8 : 16, shape.colour, shape.alpha, width, height, {}};
  const uint32_t levels = raw.depth == 8 ? 256 : 65536;
  // A 13 x 7 picture in colour with alpha has 13 * 7 * 4 = 364 values.
  size_t count = size_t(width) * size_t(height) * size_t((shape.colour ? 3 : 1) + (shape.alpha ? 1 : 0));
  // Value 0 is 0 and value 1 the scale's maximum, levels - 1. After that the sequence jumps about:
  // index 2 gives 15841, which stays as it is at 16 bits and becomes 225 at 8 bits.
  for (size_t i = 0; i < count; ++i) raw.values.push_back(i < 2 ? uint32_t(i) * (levels - 1) : (i * 7919 + 3) % levels);
  return raw;
}

// The document we expect from a file made of raw values: 16-bit values go
// through the rule; float files hold value / 65535 as ImageMagick computes it.
HostImage documentFromRaw(const RawImage& raw, int depth) {
  // The raw depth must suit the document depth: 8-bit documents take 8-bit values unchanged, while
  // 16-bit and float documents start from 16-bit values. For floats the division is done in double
  // and then rounded once to float.
  HostImage image = BlankImage(raw.width, raw.height, depth, raw.colour, raw.alpha);
  for (size_t i = 0; i < raw.values.size(); ++i)
    setSampleAt(&image, i,
                depth == 8    ? raw.values[i]
                : depth == 16 ? documentFromFile16(raw.values[i])
                              : double(float(raw.values[i] / 65535.0)));
  return image;
}

// Floats made by ImageMagick may differ from ours in the last place.
::testing::AssertionResult closeDocument(const HostImage& actual, const HostImage& expected) {
  // Integer depths have no rounding to forgive, so they go straight to the exact comparison.
  if (expected.depth != 32) return sameDocument(actual, expected);
  // Samples close enough to the expected ones are replaced by them in a copy, which is then
  // compared exactly, so shape errors and larger differences are still reported by sameDocument.
  // Neighbouring floats just below 1 are about 6e-8 apart, so 1e-7 lets one step pass but not two.
  // The loop is bounded by both counts because the shapes have not been compared yet.
  HostImage rounded = actual;
  for (size_t i = 0; i < sampleCount(actual) && i < sampleCount(expected); ++i)
    if (std::fabs(sampleAt(actual, i) - sampleAt(expected, i)) <= 1e-7) setSampleAt(&rounded, i, sampleAt(expected, i));
  return sameDocument(rounded, expected);
}

// ---------------------------------------------------------------------------
// Python's imaging library as a second outside reader.

struct PilView {
  // PIL's name for the pixel layout, such as "RGB" or "I;16".
  std::string mode;
  int32_t width = 0, height = 0;
  std::vector<double> samples;
};

// The helper script prints the mode, the width, the height and then the samples, separated by
// white space. Nothing is returned when the command fails.
std::optional<PilView> pilRead(const std::string& path) {
  std::string helper = std::string(KESMARA_SOURCE_DIR) + "/tests/tools/pil_samples.py";
  std::optional<std::string> text =
      RunCommand(ShellQuote(pythonWithPil()) + " " + ShellQuote(helper) + " " + ShellQuote(path) + " 2>/dev/null");
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  PilView view;
  in >> view.mode >> view.width >> view.height;
  // Reading ends at the end of the text or at the first word that is not a number, so callers must
  // check the sample count before they index into the result.
  for (double value; in >> value;) view.samples.push_back(value);
  return view;
}

// The value PIL reports for a document sample: the file's own value.
double pilValue(int depth, double sample) { return depth == 16 ? fileFromDocument16(uint32_t(sample)) : sample; }

// ---------------------------------------------------------------------------
// Looking inside files without our reader.

struct PngFacts {
  // A value of -1 means that no header was found; it can equal no byte read from a file. The
  // colour types that occur in these tests are 0 grey, 2 RGB, 3 palette, 4 grey with alpha and 6
  // RGB with alpha.
  int bitDepth = -1, colourType = -1, interlace = -1;
  bool transparencyChunk = false;
};

PngFacts pngFacts(const std::string& bytes) {
  PngFacts facts;
  // The 8-byte signature and the 4-byte chunk length put the type IHDR at offset 12 and its data
  // at 16. Width and height take eight bytes, so depth is at 24, colour type at 25 and, after the
  // compression and filter bytes, interlace at 28. That is why 29 bytes are needed.
  if (bytes.size() < 29 || bytes.compare(12, 4, "IHDR") != 0) return facts;
  facts.bitDepth = uint8_t(bytes[24]);
  facts.colourType = uint8_t(bytes[25]);
  facts.interlace = uint8_t(bytes[28]);
  // A plain search through all the bytes for the chunk's type, not a walk from chunk to chunk.
  facts.transparencyChunk = bytes.find("tRNS") != std::string::npos;
  return facts;
}

// compare stops at the end of shorter data, so a file of fewer than eight bytes is merely unequal.
bool looksLikePng(const std::string& bytes) { return bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }
// The two marks are the little-endian and the big-endian TIFF header. Each contains a zero byte,
// so their length of 4 is given explicitly; as plain C strings they would end at that zero.
bool looksLikeTiff(const std::string& bytes) {
  return bytes.compare(0, 4, std::string("II*\0", 4)) == 0 || bytes.compare(0, 4, std::string("MM\0*", 4)) == 0;
}

struct TiffFacts {
  uint16_t compression = 0, planar = 0, photometric = 0, sampleFormat = 0, extraCount = 0, extraType = 0;
  bool tiled = false, bigEndian = false;
};

TiffFacts tiffFacts(const std::string& path) {
  TiffFacts facts;
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  // When libtiff cannot open the file all facts stay 0, and 0 is no valid compression or planar
  // setting, so comparisons with real values fail.
  if (!tiff) return facts;
  uint16_t* extraTypes = nullptr;
  // The Defaulted calls give the standard's default when a writer left the tag out, so a missing
  // tag and one that states the default look the same here.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &facts.compression);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &facts.planar);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &facts.photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &facts.sampleFormat);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &facts.extraCount, &extraTypes);
  // The list belongs to libtiff and goes away with the TIFF handle, so its first entry is copied
  // before TIFFClose.
  if (facts.extraCount > 0) facts.extraType = extraTypes[0];
  facts.tiled = TIFFIsTiled(tiff);
  facts.bigEndian = TIFFIsBigEndian(tiff);
  TIFFClose(tiff);
  return facts;
}

// Loads while watching standard error, which must stay silent.
bool quietLoad(const std::string& path, HostImage* image, std::string* error) {
  ::testing::internal::CaptureStderr();
  // The image libraries can report warnings straight to standard error, which a user would see in
  // the terminal. Google Test allows one capture at a time, so this must not be called while
  // another capture is running.
  bool loaded = LoadImageFile(path, image, error);
  std::string printed = ::testing::internal::GetCapturedStderr();
  // A non-fatal check, since a fatal one returns without a value and this function has to hand
  // back the load's result.
  EXPECT_EQ(printed, "") << "loading " << path << " printed";
  return loaded;
}

bool quietSave(const std::string& path, const HostImage& image, std::string* error) {
  ::testing::internal::CaptureStderr();
  // Watches standard error in the same way as quietLoad.
  bool saved = SaveImageFile(path, image, error);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "") << "saving " << path << " printed";
  return saved;
}

// ---------------------------------------------------------------------------
// Every shape, in both formats.

class ImageFilesShapes : public ::testing::TestWithParam<Shape> {
 protected:
  // The same path on each call within one test, while each test gets a new fixture and so a folder
  // of its own.
  std::string target() const { return dir_.file("image" + std::string(GetParam().extension)); }
  HostImage pattern() const { return patternImage(GetParam().depth, GetParam().colour, GetParam().alpha); }
  ScratchDir dir_;
};

TEST_P(ImageFilesShapes, SaveThenLoadGivesBackTheSameDocument) {
  HostImage original = pattern(), loaded;
  std::string error;
  ASSERT_TRUE(quietSave(target(), original, &error)) << error;
  ASSERT_TRUE(quietLoad(target(), &loaded, &error)) << error;
  // Exact for floats too: whatever scaling happens on the way to the file must be undone
  // completely on the way back.
  EXPECT_TRUE(sameDocument(loaded, original));
  // The target must be the folder's single entry, so a temporary file left by the save fails the
  // test.
  EXPECT_EQ(dir_.names(), std::vector<std::string>{fs::path(target()).filename().string()});
}

TEST_P(ImageFilesShapes, ImageMagickReadsWhatWeWrite) {
  REQUIRE_CONVERT();
  HostImage original = pattern();
  std::string error;
  ASSERT_TRUE(SaveImageFile(target(), original, &error)) << error;
  // The description shows the depth and channels as stored, which the pixel comparison cannot:
  // that one reads everything as 16-bit RGBA, whatever the file holds.
  EXPECT_EQ(magickDescription(target()), expectedDescription(original));
  EXPECT_TRUE(magickSeesDocument(target(), original));
}

TEST_P(ImageFilesShapes, WeReadWhatImageMagickWrites) {
  REQUIRE_CONVERT();
  RawImage raw = rawPattern(GetParam());
  ASSERT_TRUE(magickWrite(dir_, raw, magickOptionsFor(GetParam()), target()));
  HostImage loaded;
  std::string error;
  ASSERT_TRUE(quietLoad(target(), &loaded, &error)) << error;
  // The expected document is computed from the raw values and not from a file of ours, so an error
  // made alike in our writer and reader would still show.
  EXPECT_TRUE(closeDocument(loaded, documentFromRaw(raw, GetParam().depth)));
}

INSTANTIATE_TEST_SUITE_P(ImageFiles, ImageFilesShapes, ::testing::ValuesIn(everySavableShape()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return shapeName(info.param); });

// Borrows the fixture's folder, path and pattern. The tests declared for the base suite are not
// run again under this name.
class ImageFilesTiffShapes : public ImageFilesShapes {};

TEST_P(ImageFilesTiffShapes, TagsSayWhatTheSamplesAre) {
  std::string error;
  ASSERT_TRUE(SaveImageFile(target(), pattern(), &error)) << error;
  TiffFacts facts = tiffFacts(target());
  EXPECT_EQ(facts.photometric, GetParam().colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  EXPECT_EQ(facts.sampleFormat, GetParam().depth == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  // Samples of a pixel lie together, not in separate planes.
  EXPECT_EQ(facts.planar, PLANARCONFIG_CONTIG);
  EXPECT_EQ(facts.extraCount, GetParam().alpha ? 1 : 0);
  // Unassociated alpha means that the colours are stored as they are, not multiplied by alpha.
  // Without alpha there is no extra sample, and the type keeps its initial 0.
  EXPECT_EQ(facts.extraType, GetParam().alpha ? EXTRASAMPLE_UNASSALPHA : 0);
}

// Keeps the 12 TIFF shapes out of the full list of 20.
std::vector<Shape> tiffShapes() {
  std::vector<Shape> shapes = everySavableShape();
  std::erase_if(shapes, [](const Shape& shape) { return std::string(shape.extension) != ".tif"; });
  return shapes;
}

INSTANTIATE_TEST_SUITE_P(ImageFiles, ImageFilesTiffShapes, ::testing::ValuesIn(tiffShapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return shapeName(info.param); });

// The shapes Python's imaging library reads at full precision, with its mode names.
struct PilCase {
  Shape shape;
  // The mode PIL must report, which depends on the file format as well as the shape: 16-bit grey
  // is "I" from a PNG but "I;16" from a TIFF.
  const char* mode;
};

void PrintTo(const PilCase& pil, std::ostream* os) { *os << shapeName(pil.shape) << " as " << pil.mode; }

class ImageFilesPil : public ::testing::TestWithParam<PilCase> {};

TEST_P(ImageFilesPil, PythonImagingReadsWhatWeWrite) {
  REQUIRE_PIL();
  const Shape& shape = GetParam().shape;
  ScratchDir dir;
  std::string path = dir.file("image" + std::string(shape.extension)), error;
  HostImage original = patternImage(shape.depth, shape.colour, shape.alpha);
  ASSERT_TRUE(SaveImageFile(path, original, &error)) << error;
  std::optional<PilView> view = pilRead(path);
  ASSERT_TRUE(view) << "PIL could not read " << path;
  EXPECT_EQ(view->mode, GetParam().mode);
  EXPECT_EQ(view->width, original.width);
  EXPECT_EQ(view->height, original.height);
  // Fatal, because the loop below indexes the samples by the document's count.
  ASSERT_EQ(view->samples.size(), sampleCount(original));
  // Equality is exact even for floats, so the helper script has to print enough digits to restore
  // each value. 16-bit samples are compared in the file's scale, through pilValue.
  for (size_t i = 0; i < sampleCount(original); ++i)
    ASSERT_EQ(view->samples[i], pilValue(shape.depth, sampleAt(original, i))) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    ImageFiles, ImageFilesPil,
    ::testing::Values(PilCase{{".png", 8, false, false}, "L"}, PilCase{{".png", 8, false, true}, "LA"},
                      PilCase{{".png", 8, true, false}, "RGB"}, PilCase{{".png", 8, true, true}, "RGBA"},
                      PilCase{{".png", 16, false, false}, "I"}, PilCase{{".tif", 8, false, false}, "L"},
                      PilCase{{".tif", 8, false, true}, "LA"}, PilCase{{".tif", 8, true, false}, "RGB"},
                      PilCase{{".tif", 8, true, true}, "RGBA"}, PilCase{{".tif", 16, false, false}, "I;16"},
                      PilCase{{".tif", 32, false, false}, "F"}),
    [](const ::testing::TestParamInfo<PilCase>& info) { return shapeName(info.param.shape); });

// ---------------------------------------------------------------------------
// The 16-bit scale at its edges, against values worked out by hand.

struct ScalePair {
  // In 0..65535, where document is in 0..32768 when loaded; the saving test also uses larger
  // document values to check the clamp.
  uint32_t file;
  uint32_t document;
};

// ImageMagick's reading of a 16-bit grey file.
std::vector<uint32_t> magickGrey16(const std::string& path) {
  // A failed run gives no values, which the callers notice by the count.
  std::string raw = magick(ShellQuote(path) + " -depth 16 -endian MSB gray:-").value_or("");
  std::vector<uint32_t> values;
  // Two bytes make one value, high byte first. The casts matter where char is signed: a byte such
  // as 0x80 would otherwise turn negative before the shift. A lone last byte is ignored.
  for (size_t i = 0; i + 1 < raw.size(); i += 2) values.push_back(uint8_t(raw[i]) << 8 | uint8_t(raw[i + 1]));
  return values;
}

// The number of values must be a whole multiple of width, as the height is their quotient and each
// value is written to its own sample.
HostImage grey16(const std::vector<uint32_t>& documentValues, int32_t width) {
  HostImage image = BlankImage(width, int32_t(documentValues.size() / size_t(width)), 16, false, false);
  for (size_t i = 0; i < documentValues.size(); ++i) setSampleAt(&image, i, documentValues[i]);
  return image;
}

TEST(ImageFiles16Bit, FileValuesLoadAsTheNearestDocumentValue) {
  REQUIRE_CONVERT();
  // file * 32768 / 65535 is 0, 0.50001, 1.00002, 16383.75, 16384.25, 32767.49999, 32768.
  const std::vector<ScalePair> pairs = {{0, 0},         {1, 1},         {2, 1},        {32767, 16384},
                                        {32768, 16384}, {65534, 32767}, {65535, 32768}};
  for (const char* extension : {".png", ".tif"}) {
    ScratchDir dir;
    std::string path = dir.file(std::string("edges") + extension), error;
    // One row with a pixel for each pair, so sample i of the loaded document belongs to pair i.
    RawImage raw{16, false, false, int32_t(pairs.size()), 1, {}};
    for (const ScalePair& pair : pairs) raw.values.push_back(pair.file);
    ASSERT_TRUE(magickWrite(dir, raw, magickOptionsFor({extension, 16, false, false}), path));
    HostImage loaded;
    ASSERT_TRUE(LoadImageFile(path, &loaded, &error)) << error;
    // Fatal because the scale rule holds for 16-bit documents alone; values of any other depth
    // could not be compared with the pairs.
    ASSERT_EQ(loaded.depth, 16);
    // The file scale is nearly twice as fine, so neighbours can share a document value: 1 and 2
    // both load as 1, and 32767 and 32768 both as 16384.
    for (size_t i = 0; i < pairs.size(); ++i)
      EXPECT_EQ(sampleAt(loaded, i), pairs[i].document) << extension << " file value " << pairs[i].file;
  }
}

TEST(ImageFiles16Bit, DocumentValuesSaveAsTheNearestFileValueAndClampAbove32768) {
  REQUIRE_CONVERT();
  // document * 65535 / 32768 is 0, 1.99997, 3.99994, 32767.5, 65533.00003, 65535.
  const std::vector<ScalePair> pairs = {{0, 0},         {2, 1},         {4, 2},         {32768, 16384},
                                        {65533, 32767}, {65535, 32768}, {65535, 32769}, {65535, 65535}};
  std::vector<uint32_t> documentValues;
  for (const ScalePair& pair : pairs) documentValues.push_back(pair.document);
  for (const char* extension : {".png", ".tif"}) {
    ScratchDir dir;
    std::string path = dir.file(std::string("edges") + extension), error;
    // Document value 16384 falls exactly between two file values, at 32767.5, and must go up to
    // 32768. The last two pairs lie above the document scale and must save as 65535, without
    // wrapping round.
    ASSERT_TRUE(SaveImageFile(path, grey16(documentValues, int32_t(pairs.size())), &error)) << error;
    std::vector<uint32_t> seen = magickGrey16(path);
    ASSERT_EQ(seen.size(), pairs.size()) << extension;
    for (size_t i = 0; i < pairs.size(); ++i)
      EXPECT_EQ(seen[i], pairs[i].file) << extension << " document value " << pairs[i].document;
  }
}

TEST(ImageFiles16Bit, EveryFileValueLoadsByTheRule) {
  REQUIRE_CONVERT();
  // 256 x 256 pixels give exactly one pixel to each of the 65536 file values.
  RawImage raw{16, false, false, 256, 256, {}};
  for (uint32_t value = 0; value < 65536; ++value) raw.values.push_back(value);
  for (const char* extension : {".png", ".tif"}) {
    ScratchDir dir;
    std::string path = dir.file(std::string("all") + extension), error;
    ASSERT_TRUE(magickWrite(dir, raw, magickOptionsFor({extension, 16, false, false}), path));
    HostImage loaded;
    ASSERT_TRUE(LoadImageFile(path, &loaded, &error)) << error;
    EXPECT_TRUE(sameDocument(loaded, documentFromRaw(raw, 16))) << extension;
  }
}

// Every document value 0..32768 (the last ones repeat 32768).
HostImage everyDocumentValue() {
  std::vector<uint32_t> values;
  // 257 * 128 is 32896 samples, while 0..32768 needs 32769, so the last 127 samples are clamped to
  // 32768 to fill the rectangle.
  for (uint32_t i = 0; i < 257 * 128; ++i) values.push_back(std::min(i, 32768u));
  return grey16(values, 257);
}

TEST(ImageFiles16Bit, EveryDocumentValueComesBackFromBothFormats) {
  // The trip can be lossless because one document step is almost two file steps. Rounding to the
  // file moves a value by at most half a file step, about a quarter of a document step, and
  // loading rounds that away: 1 becomes 2 and then 1 again, and 32767 becomes 65533 and then
  // 32767.
  HostImage original = everyDocumentValue();
  for (const char* extension : {".png", ".tif"}) {
    ScratchDir dir;
    std::string path = dir.file(std::string("all") + extension), error;
    HostImage loaded;
    ASSERT_TRUE(SaveImageFile(path, original, &error)) << error;
    ASSERT_TRUE(LoadImageFile(path, &loaded, &error)) << error;
    EXPECT_TRUE(sameDocument(loaded, original)) << extension;
  }
}

TEST(ImageFiles16Bit, EveryDocumentValueIsWrittenByTheRule) {
  REQUIRE_CONVERT();
  // A round trip would also succeed if saving and loading shared one wrong scale, so here
  // ImageMagick reads the numbers that are really in the file.
  HostImage original = everyDocumentValue();
  for (const char* extension : {".png", ".tif"}) {
    ScratchDir dir;
    std::string path = dir.file(std::string("all") + extension), error;
    ASSERT_TRUE(SaveImageFile(path, original, &error)) << error;
    std::vector<uint32_t> seen = magickGrey16(path);
    ASSERT_EQ(seen.size(), sampleCount(original)) << extension;
    for (size_t i = 0; i < seen.size(); ++i)
      ASSERT_EQ(seen[i], fileFromDocument16(uint32_t(sampleAt(original, i)))) << extension << " sample " << i;
  }
}

// ---------------------------------------------------------------------------
// PNG data compressed in segments of rows on several threads.

// The document's samples as a PNG file stores them (16-bit: 0..65535, most
// significant byte first), which is what the encoder takes.
HostImage pngFileSamples(const HostImage& document) {
  // Other depths pass unchanged, as 8-bit samples are stored in a PNG just as they are in the
  // document.
  HostImage file = document;
  if (document.depth == 16)
    for (size_t i = 0; i < sampleCount(document); ++i) {
      // The value is read from document and not from the copy, whose bytes are being rewritten.
      // Document value 1 becomes 2 and is stored as 00 02; 32768 becomes FF FF. The result is
      // input for the encoder, and sampleAt no longer gives document values for it.
      uint32_t value = fileFromDocument16(uint32_t(sampleAt(document, i)));
      file.samples[2 * i] = uint8_t(value >> 8);
      file.samples[2 * i + 1] = uint8_t(value);
    }
  return file;
}

std::string encodedPng(const HostImage& document, int threads, size_t segmentBytes) {
  // The fields not set here, among them those for the allocator, keep their defaults.
  PngEncoding encoding;
  encoding.threads = threads;
  encoding.segmentBytes = segmentBytes;
  std::string bytes, reason;
  EXPECT_TRUE(EncodePng(pngFileSamples(document), encoding, &bytes, &reason)) << reason;
  return bytes;
}

const std::string& pngcheckProgram() {
  static const std::string program = [] {
    std::string found = RunCommand("command -v pngcheck 2>/dev/null").value_or("");
    // Cuts the shell's answer at its first blank or newline. An empty answer stays empty, which
    // callers take as "no pngcheck".
    return found.substr(0, found.find_first_of(" \n"));
  }();
  return program;
}

// Samples that deflate cannot shrink, from a fixed linear congruential sequence.
HostImage noiseImage(int depth, bool colour, bool alpha, int32_t width, int32_t height) {
  HostImage image = BlankImage(width, height, depth, colour, alpha);
  uint32_t state = 12345;
  for (size_t i = 0; i < sampleCount(image); ++i) {
    // Unsigned arithmetic wraps at 2^32, which is the generator's modulus, so the sequence is the
    // same on every platform.
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, which deflate could exploit, so
    // the upper half is used. The + 1 lets the depth's largest value occur.
    setSampleAt(&image, i, double((state >> 16) % (uint32_t(MaxSampleValue(depth)) + 1)));
  }
  return image;
}

// The lengths of the file's chunks of one type, in file order.
std::vector<size_t> pngChunkLengths(const std::string& bytes, const std::string& type) {
  std::vector<size_t> lengths;
  // The chunks begin after the 8-byte signature. A chunk is its data plus 12 bytes: length, type
  // and checksum of four each. The walk ends when fewer than 12 bytes are left.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    size_t length = size_t(uint8_t(bytes[at])) << 24 | size_t(uint8_t(bytes[at + 1])) << 16 |
                    size_t(uint8_t(bytes[at + 2])) << 8 | size_t(uint8_t(bytes[at + 3]));
    if (bytes.compare(at + 4, 4, type) == 0) lengths.push_back(length);
    // The stored length counts the data alone, so the 12 bytes around it are added to reach the
    // next chunk.
    at += 12 + length;
  }
  return lengths;
}

// A size and segment length that puts segment boundaries somewhere telling.
struct SegmentCase {
  const char* name;
  int32_t width, height;
  // Handed to the encoder as PngEncoding::segmentBytes; the cases choose it against the length of
  // a row.
  size_t segmentBytes;
};

// A stored PNG row is one filter byte followed by its samples. In RowsWiderThanASegment even the
// smallest row, 8-bit grey, takes 601 bytes against a segment length of 512.
const SegmentCase kSegmentCases[] = {
    {"OneRow", 700, 1, kPngSegmentBytes},
    // Rows of two to nine bytes: each dictionary spans many segments.
    {"OneColumn", 1, 3000, 64},
    {"ShortLastSegment", 97, 50, 1000},
    {"RowsWiderThanASegment", 600, 9, 512},
    // Several full segments of the size saves use, and a short last one.
    {"SavedSegments", 400, 400, kPngSegmentBytes},
};

// Keeps the 8 PNG shapes: 8 and 16 bits, grey or colour, with or without alpha.
std::vector<Shape> pngShapes() {
  std::vector<Shape> shapes = everySavableShape();
  std::erase_if(shapes, [](const Shape& shape) { return std::string(shape.extension) != ".png"; });
  return shapes;
}

class ImageFilesPngSegments : public ::testing::TestWithParam<std::tuple<Shape, SegmentCase>> {
 protected:
  HostImage document() const {
    // The case replaces the pattern's usual 13 x 7 size with its own width and height.
    const auto& [shape, segments] = GetParam();
    return patternImage(shape.depth, shape.colour, shape.alpha, segments.width, segments.height);
  }
  size_t segmentBytes() const { return std::get<1>(GetParam()).segmentBytes; }
};

TEST_P(ImageFilesPngSegments, SameBytesOnAnyThreadCountAndOurReaderGetsTheDocumentBack) {
  HostImage original = document(), loaded;
  std::string bytes = encodedPng(original, 1, segmentBytes()), error;
  // The single-threaded result is the reference: splitting the work must not influence the bytes.
  // The strings are compared inside EXPECT_TRUE so that a failure prints the thread count and not
  // two binary files.
  for (int threads : {2, 3, 8}) EXPECT_TRUE(encodedPng(original, threads, segmentBytes()) == bytes) << threads;
  ASSERT_TRUE(DecodeImageBytes("segments.png", bytes, &loaded, &error)) << error;
  EXPECT_TRUE(sameDocument(loaded, original));
}

TEST_P(ImageFilesPngSegments, OutsideToolsReadWhatWeWrite) {
  ScratchDir dir;
  std::string path = dir.file("segments.png");
  HostImage original = document();
  writeBytes(path, encodedPng(original, 3, segmentBytes()));
  // This comes before REQUIRE_CONVERT, which returns from the test when convert is absent;
  // pngcheck's verdict is wanted in that case too.
  if (!pngcheckProgram().empty()) {
    EXPECT_TRUE(RunCommand(ShellQuote(pngcheckProgram()) + " -q " + ShellQuote(path))) << "pngcheck finds faults";
  }
  REQUIRE_CONVERT();
  EXPECT_EQ(magickDescription(path), expectedDescription(original));
  EXPECT_TRUE(magickSeesDocument(path, original));
}

// Eight shapes with five segment cases make 40 runs of each test.
INSTANTIATE_TEST_SUITE_P(ImageFiles, ImageFilesPngSegments,
                         ::testing::Combine(::testing::ValuesIn(pngShapes()), ::testing::ValuesIn(kSegmentCases)),
                         [](const auto& info) {
                           return shapeName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

TEST(ImageFilesPngWriting, IncompressibleDataSpreadsOverIdatChunksOfAtMostOneMebibyte) {
  ScratchDir dir;
  std::string path = dir.file("noise.png"), error;
  // The samples take 700 * 600 * 3 = 1260000 bytes. Noise does not compress, so the data exceeds
  // one mebibyte (1048576 bytes) and needs at least two chunks.
  HostImage original = noiseImage(8, true, false, 700, 600), loaded;
  ASSERT_TRUE(SaveImageFile(path, original, &error)) << error;
  std::string bytes = readBytes(path);
  std::vector<size_t> lengths = pngChunkLengths(bytes, "IDAT");
  EXPECT_GE(lengths.size(), 2u);
  for (size_t length : lengths) EXPECT_LE(length, size_t(1) << 20);
  // Finding exactly one empty IEND also shows that the walk stayed in step with the chunks to the
  // end of the file.
  EXPECT_EQ(pngChunkLengths(bytes, "IEND"), std::vector<size_t>{0});
  ASSERT_TRUE(LoadImageFile(path, &loaded, &error)) << error;
  EXPECT_TRUE(sameDocument(loaded, original));
  // The skip stands last, so the checks that need no outside program have run by then.
  if (pngcheckProgram().empty()) GTEST_SKIP() << "pngcheck is not on PATH: the chunks' checks go unchecked";
  EXPECT_TRUE(RunCommand(ShellQuote(pngcheckProgram()) + " -q " + ShellQuote(path))) << "pngcheck finds faults";
}

TEST(ImageFilesPngWriting, SavesGiveTheSameBytesWhateverTheThreadLimit) {
  HostImage original = patternImage(16, true, true, 400, 300);
  std::vector<std::string> files;
  for (const char* threads : {"1", "2", "3", "8"}) {
    // The variable is set for one round of the loop, so each save works under its own limit while
    // the document stays the same.
    ScopedEnv limit("KESMARA_THREADS", threads);
    ScratchDir dir;
    std::string path = dir.file("limited.png"), error;
    ASSERT_TRUE(SaveImageFile(path, original, &error)) << error;
    files.push_back(readBytes(path));
  }
  for (const std::string& file : files) EXPECT_TRUE(file == files[0]);
}

// Memory the deflate streams ask for, refused after a number of grants.
struct StingyAllocator {
  // Atomic because the encoder's threads may all ask for memory through this one object.
  std::atomic<int> grantsLeft;
  static voidpf allocate(voidpf opaque, uInt items, uInt size) {
    auto* self = static_cast<StingyAllocator*>(opaque);
    // fetch_sub returns the count before the subtraction, so a start of n grants n requests and
    // refuses those after it; a start of 0 refuses the very first.
    return self->grantsLeft.fetch_sub(1) > 0 ? std::calloc(items, size) : nullptr;
  }
  // Blocks come from calloc, so they go back through free; the first argument is the allocator
  // itself and is not needed.
  static void release(voidpf, voidpf block) { std::free(block); }
};

TEST(ImageFilesPngWriting, MemoryRunningOutOnAnyThreadFailsTheEncoding) {
  HostImage file = pngFileSamples(patternImage(8, true, true, 200, 200));
  for (int threads : {1, 8}) {
    StingyAllocator allocator{0};
    // About 160000 bytes of samples against segments of 4096 give eight threads enough to share,
    // so the refusal can happen away from the calling thread. The encoder must still return false
    // with a reason, in both rounds alike.
    PngEncoding encoding{threads, 4096, StingyAllocator::allocate, StingyAllocator::release, &allocator};
    std::string bytes, reason;
    EXPECT_FALSE(EncodePng(file, encoding, &bytes, &reason)) << threads << " threads";
    EXPECT_NE(reason.find("insufficient memory"), std::string::npos) << reason;
  }
}

TEST(ImageFilesPngWriting, ThreadLimitComesFromTheEnvironmentWhenItIsAllowed) {
  // hardware_concurrency may return 0 when the number is unknown, which the clamp turns into 1.
  const int cores = int(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
  // Whole numbers from 1 to 64 are taken as they are. Zero, 65, a negative number, an empty text,
  // digits followed by a letter, and an unset variable (the null pointer) all fall back to the
  // number of cores.
  const std::pair<const char*, int> cases[] = {{"1", 1},         {"3", 3},      {"64", 64},   {"0", cores},
                                               {"65", cores},    {"-2", cores}, {"", cores},  {"4x", cores},
                                               {nullptr, cores}};
  for (const auto& [text, expected] : cases) {
    ScopedEnv limit("KESMARA_THREADS", text);
    EXPECT_EQ(HostThreadCount(), expected) << (text ? text : "(unset)");
  }
}

// ---------------------------------------------------------------------------
// Kinds of PNG and TIFF file other programs write.

// A 9x9 image repeating the given pixels in a scattered order.
RawImage repeatedPixels(int depth, bool colour, bool alpha, const std::vector<std::vector<uint32_t>>& pixels) {
  RawImage raw{depth, colour, alpha, 9, 9, {}};
  for (size_t i = 0; i < 81; ++i)
    for (uint32_t value : pixels[(i * 7 + i / 9) % pixels.size()]) raw.values.push_back(value);
  return raw;
}

// Transparent pixels' colours are not part of what these files promise.
void copyHiddenColours(const HostImage& expected, HostImage* actual) {
  // When the layouts differ, nothing is copied and sameDocument is left to report the difference.
  if (!expected.alpha || !actual->alpha || actual->samples.size() != expected.samples.size()) return;
  for (size_t p = 0; p < size_t(expected.width) * size_t(expected.height); ++p) {
    size_t first = p * size_t(expected.planes());
    // Goes by the loaded alpha and leaves it unchanged, so a pixel that wrongly loads as
    // transparent still fails the comparison on its alpha sample.
    if (sampleAt(*actual, first + size_t(expected.colourPlanes())) != 0) continue;
    for (size_t c = 0; c < size_t(expected.colourPlanes()); ++c)
      setSampleAt(actual, first + c, sampleAt(expected, first + c));
  }
}

struct PngVariant {
  const char* name;
  RawImage raw;         // what ImageMagick starts from, and the document we expect
  const char* prefix;   // ImageMagick's output format, before the file name
  const char* options;  // and how ImageMagick should write it
  // Checked before loading, because ImageMagick might choose another kind of file than the options
  // ask for, and the test would then pass without covering its case.
  PngFacts facts;       // what the file must turn out to be
};

void PrintTo(const PngVariant& named, std::ostream* os) { *os << named.name; }

class ImageFilesPngVariants : public ::testing::TestWithParam<PngVariant> {};

TEST_P(ImageFilesPngVariants, LoadExpandedToEightOrSixteenBits) {
  REQUIRE_CONVERT();
  const PngVariant& variant = GetParam();
  ScratchDir dir;
  std::string path = dir.file("variant.png"), error;
  // The prefix and the path form one argument, which magickWrite quotes as a whole.
  ASSERT_TRUE(magickWrite(dir, variant.raw, variant.options, variant.prefix + path));
  PngFacts facts = pngFacts(readBytes(path));
  EXPECT_EQ(facts.bitDepth, variant.facts.bitDepth);
  EXPECT_EQ(facts.colourType, variant.facts.colourType);
  EXPECT_EQ(facts.interlace, variant.facts.interlace);
  EXPECT_EQ(facts.transparencyChunk, variant.facts.transparencyChunk);
  // The raw depth is 8 or 16, so samples of one, two or four bits and palette entries are expected
  // as an 8-bit document.
  HostImage loaded, expected = documentFromRaw(variant.raw, variant.raw.depth);
  ASSERT_TRUE(quietLoad(path, &loaded, &error)) << error;
  copyHiddenColours(expected, &loaded);
  EXPECT_TRUE(sameDocument(loaded, expected));
}

// Red, green, blue and alpha. The alphas 1, 3, 6 and 254 lie close to the ends, so rounding alpha,
// or multiplying the colours by it, would change what comes back.
const std::vector<std::vector<uint32_t>> kManyRgba = {{0, 0, 0, 0},       {255, 255, 255, 255}, {12, 200, 99, 128},
                                                      {77, 1, 254, 3},    {130, 131, 132, 255}, {9, 8, 7, 6},
                                                      {250, 60, 30, 200}, {33, 66, 99, 1},      {5, 250, 5, 254}};
// Grey and alpha in the file's 16-bit scale, with values next to both ends and on both sides of
// the middle.
const std::vector<std::vector<uint32_t>> kManyGreyAlpha16 = {{0, 0},     {65535, 65535}, {1, 2},        {32767, 32768},
                                                             {65534, 1}, {12345, 54321}, {40000, 65535}};

// Narrow grey samples spread evenly over 0..255: two bits give steps of 85 and four bits steps of
// 17, so 119 is level 7. The facts in braces are bit depth, colour type, interlace and whether a
// transparency chunk is present. A transparent colour or palette entry has to load as an alpha
// plane.
INSTANTIATE_TEST_SUITE_P(
    ImageFiles, ImageFilesPngVariants,
    ::testing::Values(
        PngVariant{"TwoBitPalette",
                   repeatedPixels(8, true, false, {{255, 0, 0}, {0, 128, 255}, {17, 34, 51}, {250, 250, 250}}),
                   "PNG8:",
                   "-define png:bit-depth=2",
                   {2, 3, 0, false}},
        PngVariant{"PaletteWithTransparency",
                   repeatedPixels(8, true, true, {{255, 0, 0, 255}, {0, 128, 255, 255}, {0, 0, 0, 0}}),
                   "PNG8:",
                   "",
                   {8, 3, 0, true}},
        PngVariant{"Grey1Bit",
                   repeatedPixels(8, false, false, {{0}, {255}}),
                   "",
                   "-define png:bit-depth=1 -define png:color-type=0",
                   {1, 0, 0, false}},
        PngVariant{"Grey2Bit",
                   repeatedPixels(8, false, false, {{0}, {85}, {170}, {255}}),
                   "",
                   "-define png:bit-depth=2 -define png:color-type=0",
                   {2, 0, 0, false}},
        PngVariant{"Grey4Bit",
                   repeatedPixels(8, false, false, {{0}, {17}, {119}, {255}}),
                   "",
                   "-define png:bit-depth=4 -define png:color-type=0",
                   {4, 0, 0, false}},
        PngVariant{"GreyWithTransparentValue",
                   repeatedPixels(8, false, true, {{0, 255}, {100, 255}, {200, 0}}),
                   "",
                   "-define png:bit-depth=8 -define png:color-type=0",
                   {8, 0, 0, true}},
        PngVariant{"RgbWithTransparentColour",
                   repeatedPixels(8, true, true, {{255, 0, 0, 255}, {0, 255, 0, 255}, {1, 2, 3, 0}}),
                   "PNG24:",
                   "",
                   {8, 2, 0, true}},
        PngVariant{"Rgb16WithTransparentColour",
                   repeatedPixels(16, true, true, {{65535, 0, 1, 65535}, {2, 65535, 40000, 65535}, {1, 2, 3, 0}}),
                   "PNG48:",
                   "",
                   {16, 2, 0, true}},
        PngVariant{"Interlaced",
                   repeatedPixels(8, true, true, kManyRgba),
                   "",
                   "-interlace PNG -define png:color-type=6",
                   {8, 6, 1, false}},
        PngVariant{"Interlaced16BitGreyAlpha",
                   repeatedPixels(16, false, true, kManyGreyAlpha16),
                   "",
                   "-interlace PNG -define png:bit-depth=16 -define png:color-type=4",
                   {16, 4, 1, false}}),
    [](const ::testing::TestParamInfo<PngVariant>& info) { return std::string(info.param.name); });

struct TiffVariant {
  const char* name;
  Shape shape;
  // Added after the options for the shape, so a setting given in both is decided by this one.
  const char* options;
  uint16_t compression, planar;
  bool tiled, bigEndian;
};

void PrintTo(const TiffVariant& named, std::ostream* os) { *os << named.name; }

class ImageFilesTiffVariants : public ::testing::TestWithParam<TiffVariant> {};

TEST_P(ImageFilesTiffVariants, Load) {
  REQUIRE_CONVERT();
  const TiffVariant& variant = GetParam();
  ScratchDir dir;
  std::string path = dir.file("variant.tif"), error;
  // 37 x 21 is no multiple of 16, so 16 x 16 tiling gives three by two tiles, and those at the
  // right and bottom edges reach beyond the picture. Strips of three rows divide it into seven.
  RawImage raw = rawPattern(variant.shape, 37, 21);
  ASSERT_TRUE(magickWrite(dir, raw, magickOptionsFor(variant.shape) + " " + variant.options, path));
  // Confirms that ImageMagick wrote the layout asked for; otherwise the load below would prove
  // nothing about it.
  TiffFacts facts = tiffFacts(path);
  EXPECT_EQ(facts.compression, variant.compression);
  EXPECT_EQ(facts.planar, variant.planar);
  EXPECT_EQ(facts.tiled, variant.tiled);
  EXPECT_EQ(facts.bigEndian, variant.bigEndian);
  HostImage loaded;
  ASSERT_TRUE(quietLoad(path, &loaded, &error)) << error;
  EXPECT_TRUE(closeDocument(loaded, documentFromRaw(raw, variant.shape.depth)));
}

constexpr uint16_t kContig = PLANARCONFIG_CONTIG, kSeparate = PLANARCONFIG_SEPARATE;

// The float cases that name no compression expect Deflate, because magickOptionsFor adds it for
// 32-bit shapes; the LZW case overrides it.
INSTANTIATE_TEST_SUITE_P(
    ImageFiles, ImageFilesTiffVariants,
    ::testing::Values(
        TiffVariant{
            "Uncompressed", {".tif", 16, true, true}, "-compress None", COMPRESSION_NONE, kContig, false, false},
        TiffVariant{"Lzw", {".tif", 8, true, false}, "-compress LZW", COMPRESSION_LZW, kContig, false, false},
        TiffVariant{"PackBits", {".tif", 8, false, true}, "-compress RLE", COMPRESSION_PACKBITS, kContig, false, false},
        TiffVariant{
            "Deflate", {".tif", 16, false, false}, "-compress Zip", COMPRESSION_ADOBE_DEFLATE, kContig, false, false},
        TiffVariant{"StripsOfThreeRows",
                    {".tif", 16, true, false},
                    "-define tiff:rows-per-strip=3",
                    COMPRESSION_NONE,
                    kContig,
                    false,
                    false},
        TiffVariant{"Tiled",
                    {".tif", 16, true, true},
                    "-define tiff:tile-geometry=16x16",
                    COMPRESSION_NONE,
                    kContig,
                    true,
                    false},
        TiffVariant{
            "SeparatePlanes", {".tif", 8, true, true}, "-interlace plane", COMPRESSION_NONE, kSeparate, false, false},
        TiffVariant{"TiledSeparatePlanes",
                    {".tif", 16, true, true},
                    "-interlace plane -define tiff:tile-geometry=16x16",
                    COMPRESSION_NONE,
                    kSeparate,
                    true,
                    false},
        TiffVariant{"BigEndian16Bit",
                    {".tif", 16, true, false},
                    "-define tiff:endian=msb",
                    COMPRESSION_NONE,
                    kContig,
                    false,
                    true},
        // libtiff 4.5 byte-swaps big-endian floats written with the floating-point
        // predictor, so this file goes without it.
        TiffVariant{"BigEndianFloat",
                    {".tif", 32, false, true},
                    "-define tiff:endian=msb -define tiff:predictor=1",
                    COMPRESSION_ADOBE_DEFLATE,
                    kContig,
                    false,
                    true},
        TiffVariant{"FloatTiled",
                    {".tif", 32, true, false},
                    "-define tiff:tile-geometry=16x16",
                    COMPRESSION_ADOBE_DEFLATE,
                    kContig,
                    true,
                    false},
        TiffVariant{"FloatSeparatePlanesLzw",
                    {".tif", 32, true, true},
                    "-interlace plane -compress LZW",
                    COMPRESSION_LZW,
                    kSeparate,
                    false,
                    false}),
    [](const ::testing::TestParamInfo<TiffVariant>& info) { return std::string(info.param.name); });

// TIFF files a document cannot hold, and what the refusal must mention.
struct RefusedTiff {
  const char* name;
  Shape shape;
  const char* options;
  const char* reason;
};

void PrintTo(const RefusedTiff& named, std::ostream* os) { *os << named.name; }

class ImageFilesRefusedTiffs : public ::testing::TestWithParam<RefusedTiff> {};

TEST_P(ImageFilesRefusedTiffs, FailWithAReason) {
  REQUIRE_CONVERT();
  ScratchDir dir;
  std::string path = dir.file("refused.tif"), error;
  // The options stand alone here, without magickOptionsFor, since they must turn the sound raw
  // picture into a kind that the shape cannot describe.
  ASSERT_TRUE(magickWrite(dir, rawPattern(GetParam().shape), GetParam().options, path));
  HostImage loaded;
  EXPECT_FALSE(quietLoad(path, &loaded, &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// The numbers in the reasons are TIFF's own codes: photometric 3 is a palette and 5 is separated
// inks such as CMYK; sample format 1 is unsigned, 2 signed and 3 floating point.
INSTANTIATE_TEST_SUITE_P(
    ImageFiles, ImageFilesRefusedTiffs,
    ::testing::Values(
        RefusedTiff{"Bilevel", {".tif", 8, false, false}, "-monochrome -depth 1", "not 1-bit samples"},
        RefusedTiff{"Palette", {".tif", 8, true, false}, "-colors 7 -type Palette", "photometric interpretation 3"},
        RefusedTiff{"Cmyk", {".tif", 8, true, false}, "-colorspace CMYK", "photometric interpretation 5"},
        RefusedTiff{"AssociatedAlpha", {".tif", 8, true, true}, "-define tiff:alpha=associated", "associated"},
        RefusedTiff{"Unsigned32Bit", {".tif", 16, false, false}, "-depth 32", "32-bit samples of format 1"},
        RefusedTiff{"Signed16Bit",
                    {".tif", 16, false, false},
                    "-depth 16 -define quantum:format=signed",
                    "16-bit samples of format 2"},
        RefusedTiff{"Float64Bit",
                    {".tif", 16, false, false},
                    "-depth 64 -define quantum:format=floating-point -compress Zip",
                    "64-bit samples of format 3"}),
    [](const ::testing::TestParamInfo<RefusedTiff>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Files we cannot load.

// The bytes of a file we saved ourselves, with enough pixels to cut in half.
std::string savedBytes(const std::string& extension) {
  // The folder lives as long as this call, so the bytes are read back before it goes.
  ScratchDir dir;
  std::string path = dir.file("valid" + extension), error;
  EXPECT_TRUE(SaveImageFile(path, patternImage(16, true, true, 40, 30), &error)) << error;
  return readBytes(path);
}

std::string firstHalf(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

// A PNG whose first pixel-data chunk no longer matches its checksum.
std::string damagedPng() {
  std::string bytes = savedBytes(".png");
  size_t type = bytes.find("IDAT");
  // A chunk's length stands in the four bytes before its type, high byte first. The data begins
  // four bytes after the start of the type, so the checksum begins at type + 4 + length.
  size_t length = size_t(uint8_t(bytes[type - 4])) << 24 | size_t(uint8_t(bytes[type - 3])) << 16 |
                  size_t(uint8_t(bytes[type - 2])) << 8 | size_t(uint8_t(bytes[type - 1]));
  // An exclusive or with a value other than 0 is sure to change the byte. It alters the stored
  // checksum and leaves the compressed data whole, so the checksum test is what has to catch it.
  bytes[type + 4 + length] ^= 0x55;
  return bytes;
}

// A TIFF whose directory is intact but whose compressed pixels are garbage.
std::string damagedTiff() {
  std::string bytes = savedBytes(".tif");
  // The first eight bytes are the header with the directory's offset and stay as they are. The
  // overwritten range counts on the writer placing pixel data directly after the header and the
  // directory further on.
  for (size_t i = 8; i < 64; ++i) bytes[i] = char(0xff);
  return bytes;
}

// A float TIFF that claims 2147483647 x 2147483647 pixels in four strips of
// 2^29 rows: libtiff accepts each strip's size, but the whole image has more
// bytes than memory can address.
void writeTiffClaimingHugeSize(const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(INT32_MAX));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(INT32_MAX));
  // 2147483647 rows in strips of 2^29 need exactly four strips, the last one a row short.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(1) << 29);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  char sample[4] = {};
  // Raw strips are stored as given, without a check against the declared size, so four bytes for
  // each are enough and the file stays tiny.
  for (uint32_t strip = 0; strip < 4; ++strip) EXPECT_EQ(TIFFWriteRawStrip(tiff, strip, sample, 4), 4);
  TIFFClose(tiff);
}

struct BadFile {
  const char* name;
  const char* fileName;
  std::function<void(const std::string& path)> make;  // nothing made: the file is missing
  const char* reason;
};

void PrintTo(const BadFile& named, std::ostream* os) { *os << named.name; }

// The bytes are made when the test runs, not when the table of cases is built. Some makers save a
// file and use EXPECT, which belongs inside a running test.
std::function<void(const std::string&)> withBytes(std::function<std::string()> bytes) {
  return [bytes](const std::string& path) { writeBytes(path, bytes()); };
}

class ImageFilesBadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(ImageFilesBadFiles, FailNamingTheFileAndLeaveTheDocumentAlone) {
  ScratchDir dir;
  std::string path = dir.file(GetParam().fileName), error;
  // An empty function stands for a missing file, so nothing may be created for it.
  if (GetParam().make) GetParam().make(path);
  // The target of the load starts with real contents, so a loader that clears or partly fills it
  // before failing is caught by the last check.
  const HostImage before = patternImage(8, true, false, 3, 2);
  HostImage image = before;
  EXPECT_FALSE(quietLoad(path, &image, &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_TRUE(sameDocument(image, before));
}

// The two swapped files, PngNamedTif and TiffNamedPng, are sound in themselves: they show that the
// extension selects the reader and that the contents must then agree. In the same way the files
// with an unknown or no extension hold a valid PNG and are refused for the name alone.
INSTANTIATE_TEST_SUITE_P(
    ImageFiles, ImageFilesBadFiles,
    ::testing::Values(
        BadFile{"MissingPng", "absent.png", nullptr, "No such file"},
        BadFile{"MissingTiff", "absent.tiff", nullptr, "No such file"},
        BadFile{"TextAsPng", "text.png", withBytes([] { return std::string(100, 'x'); }), "not a PNG file"},
        BadFile{"TextAsTiff", "text.tif", withBytes([] { return std::string(100, 'x'); }), "not a TIFF file"},
        BadFile{"EmptyPng", "empty.png", withBytes([] { return std::string(); }), "not a PNG file"},
        BadFile{"EmptyTiff", "empty.tif", withBytes([] { return std::string(); }), "not a readable TIFF"},
        BadFile{"TruncatedPng", "cut.png", withBytes([] { return firstHalf(savedBytes(".png")); }), "cut short"},
        BadFile{"DamagedPng", "damaged.png", withBytes(damagedPng), "CRC"},
        BadFile{"TruncatedTiff", "cut.tif", withBytes([] { return firstHalf(savedBytes(".tif")); }),
                "not a readable TIFF file"},
        BadFile{"DamagedTiff", "damaged.tif", withBytes(damagedTiff), "cannot read the TIFF pixels"},
        BadFile{"HugeTiff", "huge.tif", writeTiffClaimingHugeSize, "unusable image size 2147483647x2147483647"},
        BadFile{"PngNamedTif", "png.tif", withBytes([] { return savedBytes(".png"); }), "not a TIFF file"},
        BadFile{"TiffNamedPng", "tiff.png", withBytes([] { return savedBytes(".tif"); }), "not a PNG file"},
        BadFile{"UnknownExtension", "image.jpg", withBytes([] { return savedBytes(".png"); }), ".png, .tif or .tiff"},
        BadFile{"NoExtension", "image", withBytes([] { return savedBytes(".png"); }), ".png, .tif or .tiff"},
        BadFile{"FolderNamedPng", "folder.png", [](const std::string& path) { fs::create_directory(path); },
                "Is a directory"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Saves that must fail, and how they leave the folder.

HostImage withSamplesCut(HostImage image) {
  // One byte fewer than the size calls for, taken from a copy; the caller's image is untouched.
  image.samples.pop_back();
  return image;
}

HostImage withDepth(HostImage image, int depth) {
  // Changes the stated depth alone and leaves the samples as they were, so the result serves only
  // for saves that must be refused.
  image.depth = depth;
  return image;
}

struct BadSave {
  const char* name;
  const char* fileName;
  HostImage document;
  const char* reason;
};

void PrintTo(const BadSave& named, std::ostream* os) { *os << named.name; }

class ImageFilesBadSaves : public ::testing::TestWithParam<BadSave> {};

TEST_P(ImageFilesBadSaves, FailNamingTheFileAndKeepTheOldOne) {
  ScratchDir dir;
  std::string path = dir.file(GetParam().fileName), error;
  // There is an old file to protect wherever the folder exists; the case with a missing folder
  // cannot have one, and the check at the end allows for that.
  if (fs::exists(fs::path(path).parent_path())) writeBytes(path, "old contents");
  std::vector<std::string> namesBefore = dir.names();
  EXPECT_FALSE(quietSave(path, GetParam().document, &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  // Catches a leftover temporary file as well as a target that was removed.
  EXPECT_EQ(dir.names(), namesBefore);
  if (fs::exists(path)) {
    EXPECT_EQ(readBytes(path), "old contents");
  }
}

// BackupSuffix shows that the last extension counts, not a .png further inside the name, and
// FloatToUpperCasePng that the rule about floats ignores letter case.
INSTANTIATE_TEST_SUITE_P(
    ImageFiles, ImageFilesBadSaves,
    ::testing::Values(BadSave{"UnknownExtension", "out.jpg", patternImage(8, true, false), ".png, .tif or .tiff"},
                      BadSave{"NoExtension", "out", patternImage(8, true, false), ".png, .tif or .tiff"},
                      BadSave{"BackupSuffix", "out.png.bak", patternImage(8, true, false), ".png, .tif or .tiff"},
                      BadSave{"FloatToPng", "out.png", patternImage(32, true, false), "save as .tif"},
                      BadSave{"FloatToUpperCasePng", "out.PNG", patternImage(32, false, true), "save as .tif"},
                      BadSave{"TwelveBitDocument", "out.tif", withDepth(patternImage(16, false, false), 12), "12-bit"},
                      BadSave{"SamplesShortOfTheSize", "out.png", withSamplesCut(patternImage(8, true, true)),
                              "do not match"},
                      BadSave{"NoPixels", "out.tif", BlankImage(0, 5, 8, true, false), "do not match"},
                      BadSave{"MissingFolder", "no-such-folder/out.png", patternImage(8, true, false), "No such file"}),
    [](const ::testing::TestParamInfo<BadSave>& info) { return std::string(info.param.name); });

TEST(ImageFilesSaving, ReadOnlyFolderKeepsTheOldFileAndLeavesNoTemporary) {
  ScratchDir dir;
  // mkdtemp gives the folder to its owner alone. The save may run as another user, who needs the
  // execute right to pass through to the folder inside.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  std::string folder = dir.file("locked"), path = folder + "/out.tif", error;
  fs::create_directory(folder);
  writeBytes(path, "old contents");
  // Read and execute without write: the old file can be reached and read, but no entry can be
  // added to the folder, renamed or removed.
  fs::permissions(folder,
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
  bool saved;
  {
    // Root is not bound by folder permissions, so the save would succeed for it. The guard covers
    // the save alone, and the checks come after its block.
    WithoutRoot guard;
    if (!guard.ok()) GTEST_SKIP() << "running as root and cannot drop to an ordinary user";
    saved = SaveImageFile(path, patternImage(16, true, true), &error);
  }
  EXPECT_FALSE(saved);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_EQ(readBytes(path), "old contents");
  // dir.names() lists the outer folder, so the locked one is listed here directly.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"out.tif"});
}

TEST(ImageFilesSaving, FolderInTheWayOfTheTargetLeavesNoTemporary) {
  ScratchDir dir;
  std::string path = dir.file("out.png"), error;
  // A file cannot take the place of a folder of the same name, so the save has to fail and remove
  // whatever it had written beside it.
  fs::create_directory(path);
  EXPECT_FALSE(quietSave(path, patternImage(8, true, true), &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.png"});
}

// Limits how large a file this process may write, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that the saver can report. It is set before the limit, so that
    // there is no moment when the limit could kill the test.
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    // Just the soft limit is lowered. An ordinary process cannot raise a lowered hard limit again,
    // and the destructor could then not restore it.
    rlimit limited{bytes, old_.rlim_max};
    ok_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    // The limit is lifted before the signal gets its old handler back, the reverse of the order in
    // the constructor.
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
  bool ok_ = false;
};

TEST(ImageFilesSaving, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  for (const char* extension : {".png", ".tif"}) {
    ScratchDir dir;
    std::string path = dir.file(std::string("out") + extension), error;
    writeBytes(path, "old contents");
    bool saved;
    {
      // The 100 x 100 document holds 80000 bytes of samples and its file is expected to exceed
      // 1000 bytes even when compressed. The limit applies to the whole process, so the block ends
      // it before the results are checked and reported.
      FileSizeLimit limit(1000);
      ASSERT_TRUE(limit.ok());
      saved = SaveImageFile(path, patternImage(16, true, true, 100, 100), &error);
    }
    EXPECT_FALSE(saved) << extension;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(readBytes(path), "old contents");
    EXPECT_EQ(dir.names(), std::vector<std::string>{std::string("out") + extension});
  }
}

TEST(ImageFilesSaving, ReplacesAnExistingFile) {
  ScratchDir dir;
  std::string path = dir.file("out.tiff"), error;
  writeBytes(path, "old contents");
  HostImage image = patternImage(8, false, true), loaded;
  ASSERT_TRUE(quietSave(path, image, &error)) << error;
  ASSERT_TRUE(LoadImageFile(path, &loaded, &error)) << error;
  EXPECT_TRUE(sameDocument(loaded, image));
  // The old file must be replaced under its own name, with nothing left beside it.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.tiff"});
}

TEST(ImageFilesSaving, ExtensionsChooseTheFormatWhateverTheirCase) {
  // Pairs a file name with the signature test that its contents must pass.
  struct Named {
    const char* fileName;
    bool (*looksRight)(const std::string&);
  };
  for (const Named& named : {Named{"a.PNG", looksLikePng}, Named{"b.Png", looksLikePng}, Named{"c.TIF", looksLikeTiff},
                             Named{"d.TiFf", looksLikeTiff}, Named{"e.tiff", looksLikeTiff}}) {
    ScratchDir dir;
    std::string path = dir.file(named.fileName), error;
    HostImage image = patternImage(16, true, false), loaded;
    ASSERT_TRUE(SaveImageFile(path, image, &error)) << error;
    // The reader also goes by the extension, so a successful load alone would not show directly
    // which format was written; the first bytes do.
    EXPECT_TRUE(named.looksRight(readBytes(path))) << named.fileName;
    ASSERT_TRUE(LoadImageFile(path, &loaded, &error)) << error;
    EXPECT_TRUE(sameDocument(loaded, image)) << named.fileName;
  }
}

}  // namespace

namespace {

// A document wider than a filter area can describe is refused before its
// pixels are read, in either format.
TEST(ImageFilesLimits, SidesBeyondTheLimitAreRefused) {
  // The process number keeps test programs running at the same time out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("kesmara-limits-" + std::to_string(getpid()));
  fs::create_directories(folder);
  for (const char* name : {"wide.png", "wide.tif"}) {
    std::string path = (folder / name).string();
    // One pixel past the limit in width and a single row high, so the file stays small. Saving
    // does not apply the limit, which makes it possible to create the file that loading must
    // refuse.
    HostImage wide = BlankImage(kMaxImageSide + 1, 1, 8, false, false);
    std::string error;
    ASSERT_TRUE(SaveImageFile(path, wide, &error)) << error;
    HostImage loaded;
    EXPECT_FALSE(LoadImageFile(path, &loaded, &error));
    EXPECT_NE(error.find("limited to 30000 pixels a side"), std::string::npos) << error;
  }
  fs::remove_all(folder);
}

}  // namespace
