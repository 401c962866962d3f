// Satellite pictures into the cloud map: GIF and JPEG pictures made here,
// converted, and compared with a model built from what giftopnm and djpeg
// read from the same files; the level window, overlay repair, the dark-disk
// search, refused pictures, and the cache written and read back.
#include <gtest/gtest.h>


#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "clouds/CloudCache.h"
#include "clouds/CloudPicture.h"
#include "clouds/CloudSources.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/support/CloudTestSupport.h"
#include "tests/support/GifBytes.h"
#include "tests/support/Python.h"

namespace {

// A palette GIF: pixel (x, y) takes palette index indexAt(x, y); entry i
// has green greens[i] (red and blue vary so that only green may count).
template <typename IndexAt>
std::vector<uint8_t> MakeGif(int32 width, int32 height, const std::vector<int>& greens, IndexAt indexAt) {
  gdImagePtr image = gdImageCreate(width, height);
  for (size_t i = 0; i < greens.size(); ++i) gdImageColorAllocate(image, int(i * 7 % 256), greens[i], int(255 - i));
  for (int32 y = 0; y < height; ++y)
    for (int32 x = 0; x < width; ++x) gdImageSetPixel(image, x, y, indexAt(x, y));
  std::string gif = GifBytesOf(image);
  return std::vector<uint8_t>(gif.begin(), gif.end());
}

// Runs a decoder into a file and reads its PNM picture; nullopt when the
// tool is missing or fails.
std::optional<Picture> DecodeWith(const std::string& command, const std::string& out) {
  if (!RunCommand(command + " > " + ShellQuote(out) + " 2>/dev/null")) return std::nullopt;
  return ReadPnm(out);
}

CloudDescriptor Levels(float black, float white, int32 flags = 0) {
  CloudDescriptor d{};
  GetCloudInfoHardcoded(-1, &d);
  d.blackLevel = black, d.whiteLevel = white, d.flags = flags;
  return d;
}

// The window of a grey level in single precision, as the text gives it.
uint8_t Model(int grey, const CloudDescriptor& d) {
  float range = d.whiteLevel - d.blackLevel;
  if (range == 0.0f) range = 1.0f;
  float v = (float(grey) * 0.003921568627451f - d.blackLevel) / range;
  if (!(v >= 0.0f)) return 0;
  if (v > 1.0f) return 255;
  return uint8_t(v * 255.0f);
}

class CloudPicture : public ::testing::Test {
 protected:
  int16 convertGif(const std::vector<uint8_t>& gif, const CloudDescriptor& d, int32 source = 0) {
    return MassageGIFBytes(source, gif.data(), int32(gif.size()), &d, cloud.g());
  }
  int16 convertFile(const std::string& name, const std::vector<uint8_t>& bytes, const CloudDescriptor& d) {
    WriteBytes(cloud.prefs.pathOf(name), bytes);
    FSRef ref = cloud.prefs.refOf(name);
    return MassageClouds(4, &ref, &d, cloud.g());
  }
  uint8_t at(int32 x, int32 y) { return uint8_t(get_pyramid_sample_point1(x, y, CloudPyramid(cloud.g()), 0)); }
  CloudInstance cloud;
};

TEST_F(CloudPicture, PaletteGreensThroughTheWindow) {
  struct Case {
    int green;
    uint8_t expected;
  };
  const Case cases[] = {{255, 255}, {102, 0}, {166, 128}, {200, 196}, {0, 0}};
  std::vector<int> greens;
  for (const Case& c : cases) greens.push_back(c.green);
  auto gif = MakeGif(5, 3, greens, [](int32 x, int32) { return x; });
  ASSERT_EQ(convertGif(gif, Levels(0.4f, 0.9f), 7), 0);
  for (int32 x = 0; x < 5; ++x) EXPECT_EQ(at(x, 2), cases[x].expected) << "green " << cases[x].green;
  Storage& s = cloud.s();
  EXPECT_EQ(s.cloudWidth, 5) << "the GIF's size is recorded";
  EXPECT_EQ(s.cloudHeight, 3);
  EXPECT_EQ(s.cloudMaxX, 4);
  EXPECT_EQ(s.realCloudsLoaded, 1);
  EXPECT_EQ(s.cloudPictureSource, 7);
  EXPECT_FLOAT_EQ(s.cloudDiskUSpan, 473.0f / 5.0f);
}

TEST_F(CloudPicture, EqualLevelsCountTheRangeAsOne) {
  auto gif = MakeGif(2, 1, {255, 51}, [](int32 x, int32) { return x; });
  ASSERT_EQ(convertGif(gif, Levels(0.1f, 0.1f)), 0);
  EXPECT_EQ(at(0, 0), uint8_t((1.0f - 0.1f) * 255.0f));
  EXPECT_EQ(at(1, 0), uint8_t((51 * 0.003921568627451f - 0.1f) * 255.0f));
}

// A picture of every grey in a pattern, converted and compared with the
// model applied to what the independent decoder reads.
TEST_F(CloudPicture, AGifEqualsTheModelOfWhatGiftopnmReads) {
  std::vector<int> greens(256);
  for (int i = 0; i < 256; ++i) greens[i] = (i * 37) % 256;
  auto gif = MakeGif(61, 47, greens, [](int32 x, int32 y) { return (x * 13 + y * 7) % 256; });
  CloudDescriptor d = Levels(0.25f, 0.8f);
  ASSERT_EQ(convertFile("Kesmara clouds.GIF", gif, d), 0);
  auto decoded = DecodeWith("giftopnm " + ShellQuote(cloud.prefs.pathOf("Kesmara clouds.GIF")), cloud.prefs.pathOf("d.ppm"));
  if (!decoded) GTEST_SKIP() << "giftopnm (netpbm) is not installed";
  ASSERT_EQ(decoded->width, 61);
  for (int32 y = 0; y < 47; ++y)
    for (int32 x = 0; x < 61; ++x) ASSERT_EQ(at(x, y), Model(decoded->at(x, y, 1), d)) << x << "," << y;
}

// djpeg's pixels through the luminance of a screen pixel and the window:
// colour and grey pictures, and a white pixel of the archive's visible
// source becoming nearly full cloud.
TEST_F(CloudPicture, AJpegEqualsTheModelOfWhatDjpegReads) {
  for (bool grey : {false, true}) {
    SCOPED_TRACE(grey ? "grey" : "colour");
    Picture picture = TestPicture(83, 59);
    std::string ppm = cloud.prefs.pathOf("source.ppm");
    WritePpm(ppm, picture);
    std::string jpeg = cloud.prefs.pathOf("Kesmara clouds.jpeg");
    if (!RunCommand("cjpeg " + std::string(grey ? "-grayscale " : "") + ShellQuote(ppm) + " > " + ShellQuote(jpeg)))
      GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
    CloudDescriptor d = Levels(0.6f, 1.0f);
    FSRef ref = cloud.prefs.refOf("Kesmara clouds.jpeg");
    ASSERT_EQ(MassageClouds(6, &ref, &d, cloud.g()), 0);
    auto decoded = DecodeWith("djpeg -pnm " + ShellQuote(jpeg), cloud.prefs.pathOf("d.pnm"));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(cloud.s().cloudWidth, 83);
    for (int32 y = 0; y < 59; ++y)
      for (int32 x = 0; x < 83; ++x) {
        int r = decoded->at(x, y, 0), g = decoded->channels == 3 ? decoded->at(x, y, 1) : r,
            b = decoded->channels == 3 ? decoded->at(x, y, 2) : r;
        ASSERT_EQ(at(x, y), Model((77 * r + 150 * g + 28 * b) >> 8, d)) << x << "," << y;
      }
  }
  EXPECT_EQ(Model(254, Levels(0.6f, 1.0f)), 252) << "white becomes full cloud, not 40";
}

// A name holding both ".gif" and ".jpg" (a URL naming both gives it) runs
// the GIF path and then the JPEG path, whose result stands: a JPEG under
// that name loads (before, only the GIF path ran and refused it).
TEST_F(CloudPicture, ANameWithBothExtensionsRunsTheJpegPathAfterTheGifPath) {
  Picture picture = TestPicture(40, 30);
  std::string ppm = cloud.prefs.pathOf("source.ppm"), name = "Kesmara clouds.gif.jpg";
  WritePpm(ppm, picture);
  if (!RunCommand("cjpeg -grayscale " + ShellQuote(ppm) + " > " + ShellQuote(cloud.prefs.pathOf(name))))
    GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
  CloudDescriptor d = Levels(0.0f, 1.0f);
  FSRef ref = cloud.prefs.refOf(name);
  ASSERT_EQ(MassageClouds(6, &ref, &d, cloud.g()), 0);
  EXPECT_EQ(cloud.s().realCloudsLoaded, 1);
  EXPECT_EQ(cloud.s().cloudWidth, 40);
  auto decoded = DecodeWith("djpeg -pnm " + ShellQuote(cloud.prefs.pathOf(name)), cloud.prefs.pathOf("d.pnm"));
  ASSERT_TRUE(decoded);
  int grey = decoded->at(17, 11, 0);
  EXPECT_EQ(at(17, 11), Model((77 * grey + 150 * grey + 28 * grey) >> 8, d));

  auto gif = MakeGif(5, 3, {0, 255}, [](int32 x, int32) { return x % 2; });
  EXPECT_EQ(convertFile("Kesmara clouds.gif.jpeg", gif, d), kCloudJpegUnreadable)
      << "a GIF under both names: the JPEG path runs last and its refusal stands";
}

TEST_F(CloudPicture, OverlayPixelsAreRepaintedFromTheirNeighbours) {
  // Index 0 green 0, index 1 green 255 (the overlay), index 2 green 200.
  // A 3 x 3 block of overlay in a field of index 2: its centre has no
  // usable neighbour in the first pass and is repainted in the second.
  auto gif = MakeGif(9, 9, {0, 255, 200}, [](int32 x, int32 y) { return x >= 3 && x <= 5 && y >= 3 && y <= 5 ? 1 : 2; });
  CloudDescriptor d = Levels(0.0f, 1.0f, 1);
  d.diskLeft = 0, d.diskWidth = 10, d.diskTop = 0, d.diskHeight = 10;
  d.healIndexA = 1, d.healIndexB = -1;
  ASSERT_EQ(convertGif(gif, d), 0);
  EXPECT_EQ(cloud.g()->healReplacementIndex, 0);
  for (int32 y = 3; y <= 5; ++y)
    for (int32 x = 3; x <= 5; ++x) EXPECT_EQ(at(x, y), 200) << x << "," << y;
  d.healIndexA = 0, d.healIndexB = 1;
  ASSERT_EQ(convertGif(gif, d), 0);
  EXPECT_EQ(cloud.g()->healReplacementIndex, 2);
}

TEST_F(CloudPicture, ARepairBoxBeyondThePictureIsHeldToIt) {
  auto gif = MakeGif(4, 4, {0, 255}, [](int32 x, int32) { return x % 2; });
  CloudDescriptor d = Levels(0.0f, 1.0f, 1);
  d.diskLeft = -20000, d.diskWidth = 21000, d.diskTop = -5, d.diskHeight = 21000;
  d.healIndexA = 1;
  ASSERT_EQ(convertGif(gif, d), 0);
  EXPECT_EQ(at(1, 1), 0) << "overlay repainted from its index-0 neighbours";
}

TEST_F(CloudPicture, TheDarkDiskSearchStaysInThePicture) {
  auto bright = MakeGif(8, 6, {255}, [](int32, int32) { return 0; });
  ASSERT_EQ(convertGif(bright, Levels(0.0f, 1.0f, 2)), 0);
  EXPECT_EQ(cloud.s().cloudDiskLeft, 7.0f);
  EXPECT_EQ(cloud.s().cloudDiskWidth, -7.0f);
  // A dark disk in rows and columns 2..6 of a bright 10 x 10 picture.
  auto disk = MakeGif(10, 10, {255, 0}, [](int32 x, int32 y) { return x >= 2 && x <= 6 && y >= 2 && y <= 6; });
  ASSERT_EQ(convertGif(disk, Levels(0.0f, 1.0f, 2)), 0);
  EXPECT_EQ(cloud.s().cloudDiskLeft, 2.0f);
  EXPECT_EQ(cloud.s().cloudDiskWidth, 4.0f);
  EXPECT_EQ(cloud.s().cloudDiskTop, 2.0f);
  EXPECT_EQ(cloud.s().cloudDiskHeight, 4.0f);
}

// A JPEG whose header promises more pixels than its bytes can code, or
// whose scan data is damaged part way (djpeg says "Corrupt JPEG data"), is
// refused: the decoder would fill every block after the damage with zeros,
// up to the header's size (a 1.5 KB file once took 20 s and 450 MB as an
// 8192 x 8192 picture). The previous clouds stay.
TEST_F(CloudPicture, AJpegThatPromisesMoreThanItsBytesHoldIsRefused) {
  std::string ppm = cloud.prefs.pathOf("source.ppm");
  WritePpm(ppm, TestPicture(83, 59));
  std::string jpeg = cloud.prefs.pathOf("whole.jpg");
  if (!RunCommand("cjpeg " + ShellQuote(ppm) + " > " + ShellQuote(jpeg)))
    GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
  std::vector<uint8_t> whole = ReadAllBytes(jpeg);
  ASSERT_EQ(convertFile("Kesmara clouds.jpg", whole, Levels(0.0f, 1.0f)), 0);
  auto markerAt = [&](uint8_t code) {
    for (size_t i = 0; i + 1 < whole.size(); ++i)
      if (whole[i] == 0xFF && whole[i + 1] == code) return i;
    return whole.size();
  };
  size_t frame = markerAt(0xC0), scan = markerAt(0xDA);
  ASSERT_LT(frame + 9, whole.size());
  ASSERT_LT(scan + 40, whole.size());
  std::vector<uint8_t> promising = whole;
  promising[frame + 5] = promising[frame + 7] = 0x20;  // 8192 x 8192 (height, width)
  promising[frame + 6] = promising[frame + 8] = 0x00;
  std::vector<uint8_t> cut = whole;
  size_t middle = scan + (whole.size() - scan) / 2;
  cut[middle] = 0xFF, cut[middle + 1] = 0xD9;  // the file's end inside the scan
  WriteBytes(cloud.prefs.pathOf("cut.jpg"), cut);
  ASSERT_TRUE(RunCommand("djpeg " + ShellQuote(cloud.prefs.pathOf("cut.jpg")) +
                         " 2>&1 >/dev/null | grep -q 'Corrupt JPEG data'"))
      << "djpeg reads the cut file as damaged";
  for (const auto* bytes : {&promising, &cut}) {
    SCOPED_TRACE(bytes == &cut ? "damaged scan" : "8192 x 8192 promised");
    EXPECT_EQ(convertFile("Kesmara clouds.jpg", *bytes, Levels(0.0f, 1.0f)), kCloudJpegUnreadable);
    EXPECT_EQ(cloud.s().cloudWidth, 83) << "the previous clouds stay";
  }
}

// A GIF's picture is bounded by the bytes that carry it (a byte of LZW data
// codes at most 2731 pixels), and by the sources' picture sizes; a file
// that ends before its trailer is refused. libgd fills what its data does
// not reach with index 0: the 35-byte file below once took 7.8 s and became
// an 89 MB cache of blank map, and a cut file a blank map.
TEST_F(CloudPicture, GifsThatPromiseMoreThanTheirBytesHoldAreRefused) {
  auto whole = MakeGif(64, 48, {0, 255}, [](int32 x, int32 y) { return (x + y) % 2; });
  ASSERT_EQ(convertGif(whole, Levels(0.0f, 1.0f), 2), 0);
  const std::vector<uint8_t> tiny = {
      'G', 'I', 'F', '8', '9', 'a', 0x00, 0x20, 0x00, 0x20, 0x80, 0x00, 0x00,  // an 8192 x 8192 screen
      0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,                                       // two colours
      0x2C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x20, 0x00,               // an 8192 x 8192 image
      0x02, 0x02, 0x44, 0x01, 0x00,                                             // 2 bytes of LZW data
      0x3B};
  ASSERT_EQ(tiny.size(), 35u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"35 bytes declaring 8192 x 8192", tiny},
      {"cut after 30 bytes", std::vector<uint8_t>(whole.begin(), whole.begin() + 30)},
      {"cut inside its image data", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
      {"without its trailer", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
      {"2049 x 2048, over the sources' sizes", MakeGif(2049, 2048, {255}, [](int32, int32) { return 0; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(convertGif(c.bytes, Levels(0.0f, 1.0f)), kCloudPictureUnreadable);
    EXPECT_EQ(cloud.s().realCloudsLoaded, 1) << "the previous clouds stay";
    EXPECT_EQ(cloud.s().cloudPictureSource, 2);
    EXPECT_EQ(cloud.s().cloudWidth, 64);
  }
  // The largest picture allowed converts.
  auto largest = MakeGif(2048, 2048, {255}, [](int32, int32) { return 0; });
  EXPECT_EQ(convertGif(largest, Levels(0.0f, 1.0f)), 0);
  EXPECT_EQ(cloud.s().cloudWidth, 2048);
}

TEST_F(CloudPicture, RefusedPicturesLeaveThePreviousClouds) {
  auto gif = MakeGif(6, 6, {255}, [](int32, int32) { return 0; });
  ASSERT_EQ(convertGif(gif, Levels(0.0f, 1.0f), 2), 0);
  std::vector<uint8_t> huge = gif;
  huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;  // a 65535 x 65535 screen
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"Kesmara clouds", gif},                                 // neither extension
      {"Kesmara clouds.gif", std::vector<uint8_t>(gif.begin(), gif.begin() + 10)},
      {"Kesmara clouds.gif", huge},
      {"Kesmara clouds.jpg", gif},
      {"Kesmara clouds.gif", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(convertFile(c.name, c.bytes, Levels(0.0f, 1.0f)), 0);
    EXPECT_EQ(cloud.s().realCloudsLoaded, 1);
    EXPECT_EQ(cloud.s().cloudPictureSource, 2);
    EXPECT_EQ(cloud.s().cloudWidth, 6);
  }
}

TEST_F(CloudPicture, AGifThroughTheCacheComesBackEqual) {
  std::vector<int> greens(200);
  for (int i = 0; i < 200; ++i) greens[i] = i;
  auto gif = MakeGif(37, 29, greens, [](int32 x, int32 y) { return (x * y + x) % 200; });
  CloudDescriptor d = Levels(0.1f, 0.7f);
  d.diskLeft = 52.7f, d.diskWidth = 30.2f, d.diskTop = 1.9f, d.diskHeight = 25;
  ASSERT_EQ(convertGif(gif, d, 2), 0);
  std::vector<uint8_t> converted = CloudLevel0(cloud.g());
  const PyramidDescriptor* clouds = CloudPyramid(cloud.g());
  int32 lastLevel = clouds->lastLevel;
  uint8_t smallest = uint8_t(get_pyramid_sample_point1(0, 0, clouds, lastLevel));
  ASSERT_EQ(MassagedClouds2Cache(cloud.g(), 5), noErr);
  DisposePyramidData(CloudPyramid(cloud.g()));
  cloud.s().cloudWidth = cloud.s().cloudPictureSource = 0;
  Cache2MassagedClouds(cloud.g(), 5);
  Storage& s = cloud.s();
  ASSERT_EQ(s.realCloudsLoaded, 1);
  EXPECT_EQ(CloudLevel0(cloud.g()), converted);
  EXPECT_EQ(get_pyramid_sample_point1(0, 0, clouds, lastLevel), smallest);
  EXPECT_EQ(s.cloudWidth, 37);
  EXPECT_EQ(s.cloudHeight, 29);
  EXPECT_EQ(s.cloudDiskLeft, 52.0f) << "disk values travel as integers";
  EXPECT_EQ(s.cloudDiskTop, 1.0f);
  EXPECT_FLOAT_EQ(s.cloudDiskU, 52.0f / 37.0f);
  EXPECT_EQ(s.cloudPictureSource, 2);
  EXPECT_EQ(cloud.settings().cloudSource, 5);
  EXPECT_EQ(cloud.settings().loadedCloudSource, 5);
  EXPECT_EQ(cloud.settings().cloudCacheLoaded, 1);
}

TEST_F(CloudPicture, DamagedCachesDoNotLoad) {
  auto gif = MakeGif(20, 20, {255}, [](int32, int32) { return 0; });
  ASSERT_EQ(convertGif(gif, Levels(0.0f, 1.0f)), 0);
  ASSERT_EQ(MassagedClouds2Cache(cloud.g(), 1), noErr);
  std::string whole = cloud.prefs.read(CloudCacheFileName(1));
  auto withWord = [&](size_t offset, uint32 v) {
    std::string s = whole;
    for (int i = 0; i < 4; ++i) s[offset + size_t(i)] = char(v >> (24 - 8 * i));
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"magic and version only", whole.substr(0, 8)},
      {"cut in level 0", whole.substr(0, 36 + 100)},
      {"cut in the last level", whole.substr(0, whole.size() - 1)},
      {"zero width", withWord(8, 0)},
      {"negative height", withWord(12, uint32(-20))},
      {"a width past the store's", withWord(8, 40000)},
      {"a height the file cannot hold", withWord(12, 30000)},
      {"a foreign magic", withWord(0, 0x12345678)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cloud.prefs.write(CloudCacheFileName(3), c.bytes);
    cloud.s().realCloudsLoaded = 1;
    Cache2MassagedClouds(cloud.g(), 3);
    EXPECT_EQ(cloud.s().realCloudsLoaded, 0);
    EXPECT_NE(cloud.settings().cloudSource, 3);
  }
}

}  // namespace
