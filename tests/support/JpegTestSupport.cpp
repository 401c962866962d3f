/*
 * Sets up an instance with a live preview pyramid and supplies the pictures, files and shell tools
 * that the JPEG checks work on. A Picture is the common currency: TestPicture makes one, WriteRGB
 * and ReadRGB move it through level 0 of a pyramid, ReadPnm and WritePpm move it through files,
 * and Psnr compares two. Failures come back as nullopt or a PSNR of 0, not as exceptions of their
 * own.
 */
#include "tests/support/JpegTestSupport.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "pyramids/FilterTables.h"
#include "pyramids/LevelReduction.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/support/Python.h"

namespace {

OSErr advanceNothing() { return noErr; }

}  // namespace

PreviewInstance::PreviewInstance() : storage(std::make_unique<Storage>()) {
  // The storage pointer has to be in the globals, and the filter tables filled, before the pyramid
  // is set up from those same globals.
  hand.globals.storage = storage.get();
  hand.record.advanceState = advanceNothing;
  FillGaussianPyrTables(storage.get());
  InitPyramidProcs(&hand.globals.previewPyramid, &hand.globals);
  TryToAllocatePyramid_new(&hand.globals.previewPyramid, 128, 128, kPyrColor32bit, kPyrEdgeClamp);
}

// The body runs before the members are destroyed, so the pyramid is given back while the globals
// and their storage still exist.
PreviewInstance::~PreviewInstance() { DisposePyramidData(&hand.globals.previewPyramid); }

Picture TestPicture(int32_t width, int32_t height) {
  Picture picture{width, height, 3, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      double u = double(x) / width, v = double(y) / height;
      double disc = std::hypot(u - 0.5, v - 0.5) < 0.3 ? 1.0 : 0.0;
      uint8_t* p = &picture.bytes[(size_t(y) * size_t(width) + size_t(x)) * 3];
      // No channel leaves the byte range, since u and v stay below 1 and the disc ends before u =
      // 0.8. At (64, 64) of a 128 x 128 picture, u and v are 0.5 and disc is 1, which gives 130,
      // 150, 125.
      p[0] = uint8_t(40 + 180 * u);
      p[1] = uint8_t(30 + 120 * v + 60 * disc);
      p[2] = uint8_t(200 - 150 * disc * u);
    }
  return picture;
}

Picture ReadRGB(const PyramidDescriptor* pyramid) {
  Picture picture{pyramid->levelWidth[0], pyramid->levelHeight[0], 3, {}};
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) {
      int32 c[4];
      get_pyramid_sample_point4call(x, y, pyramid, 0, &c[0], &c[1], &c[2], &c[3]);
      // The fourth channel is read but dropped; WriteRGB fills it with 255.
      for (int i = 0; i < 3; ++i) picture.bytes.push_back(uint8_t(c[i]));
    }
  return picture;
}

void WriteRGB(PyramidDescriptor* pyramid, const Picture& picture) {
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x)
      set_pyramid_sample_point4(x, y, pyramid, 0, picture.at(x, y, 0), picture.at(x, y, 1), picture.at(x, y, 2), 255);
  paint_mipmap_of_pyramid(pyramid);
}

double Psnr(const Picture& a, const Picture& b) {
  // Pictures that cannot be compared score 0, the same as the worst match, so a test for a minimum
  // fails on them.
  if (a.bytes.size() != b.bytes.size() || a.bytes.empty()) return 0.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.bytes.size(); ++i) {
    double d = double(a.bytes[i]) - double(b.bytes[i]);
    sum += d * d;
  }
  // Equal pictures would divide by zero below. For comparison, a difference of 1 in every byte is
  // a mean square of 1 and gives about 48.13 dB.
  if (sum == 0.0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / double(a.bytes.size())));
}

std::optional<Picture> ReadPnm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int32_t width = 0, height = 0, maxValue = 0;
  if (!(in >> magic >> width >> height >> maxValue) || maxValue != 255 || (magic != "P6" && magic != "P5"))
    return std::nullopt;
  // Exactly one whitespace byte separates the header from the samples; left unread, it would shift
  // every sample by one.
  in.get();
  Picture picture{width, height, magic == "P6" ? 3 : 1, {}};
  picture.bytes.resize(size_t(width) * size_t(height) * size_t(picture.channels));
  if (!in.read(reinterpret_cast<char*>(picture.bytes.data()), std::streamsize(picture.bytes.size())))
    return std::nullopt;
  return picture;
}

void WritePpm(const std::string& path, const Picture& picture) {
  std::ofstream out(path, std::ios::binary);
  out << (picture.channels == 3 ? "P6\n" : "P5\n") << picture.width << " " << picture.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(picture.bytes.data()), std::streamsize(picture.bytes.size()));
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadAllBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::string> RunTool(const std::string& tool, const std::string& arguments) {
  // Looking the tool up first keeps a missing one from being run. Both strings reach the shell
  // unquoted, so callers quote paths themselves.
  if (!RunCommand("command -v " + tool + " >/dev/null 2>&1")) return std::nullopt;
  return RunCommand(tool + " " + arguments);
}
