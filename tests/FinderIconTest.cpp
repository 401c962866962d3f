// Finder custom icons: the picture's placement and shadow against the
// numbers transcribed from the icon's description, and the stored icon as
// a Mac reads it: read_appledouble.py takes the resource fork out of the
// sidecar, read_rsrc.py lists it, rsrc_body.py cuts the 'icns' out and
// icns2png (Debian's icnsutils) decodes it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <optional>
#include <string>
#include <vector>

#include "files/FileRefs.h"
#include "files/FinderIcon.h"
#include "files/FinderInfo.h"
#include "files/IconPicture.h"
#include "host/ImageFiles.h"
#include "platform/resources/Resources.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"

namespace {

// A colour picture of the test pattern bound to the instance.
class PictureOf {
 public:
  // InitPyramidProcs comes first, since it ties the descriptor to the instance before memory is
  // asked for. The checks are EXPECT because gtest's ASSERT macros return from the function, which
  // a constructor does not allow.
  PictureOf(Globals* globals, int32 width, int32 height) {
    InitPyramidProcs(&pyramid_, globals);
    EXPECT_TRUE(TryToAllocatePyramid_new(&pyramid_, width, height, kPyrColor32bit, kPyrEdgeClamp));
    WriteRGB(&pyramid_, TestPicture(width, height));
  }
  ~PictureOf() { DisposePyramidData(&pyramid_); }
  // A copy would hold the same pyramid data, and both destructors would dispose of it.
  PictureOf(const PictureOf&) = delete;
  PictureOf& operator=(const PictureOf&) = delete;
  PyramidDescriptor* get() { return &pyramid_; }

 private:
  PyramidDescriptor pyramid_{};
};

// The sampler fills four channels in the order red, green, blue, alpha; only the last is handed
// back.
int32 alphaAt(const PyramidDescriptor* canvas, int32 x, int32 y) {
  int32 c[4];
  get_pyramid_sample_point4call(x, y, canvas, 0, &c[0], &c[1], &c[2], &c[3]);
  return c[3];
}

// The smaller side scales with the larger: 3 x 1000 in a bound of 116 gives 3 x 116 / 1000 =
// 0.348, which is raised to 1 so that the picture keeps at least one column.
TEST(MakeSnug, TheLargerSideBecomesTheBound) {
  struct Case {
    int32 width, height, bound, wantWidth, wantHeight;
    const char* why;
  } cases[] = {
      {128, 128, 116, 116, 116, "a preset preview"},
      {400, 100, 116, 116, 29, "a wide export: 116 x 100 / 400 = 29"},
      {3, 1000, 116, 1, 116, "the smaller side never drops below 1"},
      {50, 20, 0, 50, 20, "bound 0 changes nothing"},
      {50, 20, -5, 50, 20, "a negative bound changes nothing"},
  };
  for (const Case& c : cases) {
    // MakeSnug changes the sides in place, so it works on copies and the table keeps its input.
    int32 width = c.width, height = c.height;
    MakeSnug(&width, &height, c.bound);
    EXPECT_EQ(width, c.wantWidth) << c.why;
    EXPECT_EQ(height, c.wantHeight) << c.why;
  }
}

TEST(RectShadow, FadesAsTheIconDescriptionGivesIt) {
  PreviewInstance instance;
  PyramidDescriptor mask{};
  InitPyramidProcs(&mask, instance.g());
  ASSERT_TRUE(TryToAllocatePyramid_new(&mask, 128, 128, kPyrGray8bit, kPyrEdgeClamp));
  // Bottom and right lie just outside, so the rectangle covers rows and columns 6 to 121, which is
  // 116 pixels each way.
  Rect rect{6, 6, 122, 122};  // top, left, bottom, right
  PaintRectShadow(&mask, 3, &rect);
  auto at = [&](int32 x, int32 y) { return get_pyramid_sample_point1(x, y, &mask, 0); };
  // These two are the first and the last pixel inside the rectangle, where the mask is full.
  EXPECT_EQ(at(6, 6), 255);
  EXPECT_EQ(at(121, 121), 255);
  const int32 middle = 64;
  std::vector<int32> left, below, above;
  // In these loops the distance grows outwards from the edge: columns 5 down to 1 on the left,
  // rows 122 to 124 below, rows 5 down to 3 above.
  for (int32 d = 1; d <= 5; ++d) left.push_back(at(6 - d, middle));
  for (int32 d = 0; d < 3; ++d) below.push_back(at(middle, 122 + d));
  for (int32 d = 1; d <= 3; ++d) above.push_back(at(middle, 6 - d));
  // The three lists are one fade seen at different distances. Above starts with the left's third
  // value, 30, and below reaches the left's first value, 91, only at its third pixel, so the
  // shadow lies two pixels lower than the rectangle.
  EXPECT_EQ(left, (std::vector<int32>{91, 58, 30, 9, 0}));
  EXPECT_EQ(below, (std::vector<int32>{163, 127, 91}));
  EXPECT_EQ(above, (std::vector<int32>{30, 9, 0}));
  // Column 122 is the first one outside on the right, so 122 + 1 is the second and must equal the
  // left's second value, 58.
  EXPECT_EQ(at(122 + 1, middle), 58) << "the right side fades as the left: its 2nd pixel";
  DisposePyramidData(&mask);
}

TEST(LovelyPreview, PlacesThePictureCentredWithinTheBound) {
  // The wide picture shows how a half pixel is placed: 400 x 100 becomes 116 x 29, and (128 - 29)
  // / 2 = 49.5 gives top 50 and bottom 79. Across, (128 - 116) / 2 = 6 comes out even.
  struct Case {
    int32 width, height;
    Rect opaque;  // where the picture lands: top, left, bottom, right
  } cases[] = {
      {128, 128, Rect{6, 6, 122, 122}},  // 116 x 116 in columns and rows 6..121
      {400, 100, Rect{50, 6, 79, 122}},  // 116 x 29 in rows 50..78
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    PreviewInstance instance;
    PictureOf picture(instance.g(), c.width, c.height);
    PyramidDescriptor canvas{};
    InitPyramidProcs(&canvas, instance.g());
    ASSERT_TRUE(TryToAllocatePyramid_new(&canvas, 128, 128, kPyrColor32bit, kPyrEdgeClamp));
    PaintLovelyPreview(picture.get(), &canvas);
    const Rect& r = c.opaque;
    // The four corner pixels must be opaque, with 1 taken off bottom and right because those lie
    // outside. The cast gives both members of the list the same type, as r.bottom - 1 is already
    // an int.
    for (int32 y : {int32(r.top), r.bottom - 1})
      for (int32 x : {int32(r.left), r.right - 1}) EXPECT_EQ(alphaAt(&canvas, x, y), 255) << x << "," << y;
    int32 middleX = (r.left + r.right) / 2, middleY = (r.top + r.bottom) / 2;
    // These are the nearest shadow values of the RectShadow test, 91 at the left, 30 above and 163
    // below. The canvas must carry the mask's strength unchanged in its alpha, for the wide
    // picture as well as the square one.
    EXPECT_EQ(alphaAt(&canvas, r.left - 1, middleY), 91);
    EXPECT_EQ(alphaAt(&canvas, middleX, r.top - 1), 30);
    EXPECT_EQ(alphaAt(&canvas, middleX, r.bottom), 163);
    EXPECT_EQ(alphaAt(&canvas, 0, 0), 0);
    int32 rgba[4];
    get_pyramid_sample_point4call(0, 0, &canvas, 0, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    // Samples are not negative, so a sum of 0 means that red, green and blue are each 0.
    EXPECT_EQ(rgba[0] + rgba[1] + rgba[2], 0) << "a transparent black ground";
    DisposePyramidData(&canvas);
  }
}

// ---- The icon in the file ------------------------------------------------

class FinderIcon : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, which is why tool() can use python_ without
  // testing it again.
  void SetUp() override {
    python_ = FindPython();
    if (!python_) GTEST_SKIP() << "no python3 on PATH: the sidecar and resource oracles cannot run";
  }
  // The arguments go to the shell as they are, so callers quote their own paths. Error output is
  // joined to the normal output: a test that expects "" then shows the script's message when it
  // fails.
  std::string tool(const std::string& script, const std::string& arguments) {
    std::string path = std::string(KESMARA_SOURCE_DIR) + "/tests/tools/" + script;
    return RunCommand(ShellQuote(*python_) + " " + ShellQuote(path) + " " + arguments + " 2>&1").value_or("(failed)");
  }
  // What read_appledouble.py shows of the file's sidecar, line by line.
  std::string shownLine(const std::string& name, const std::string& key) {
    std::string shown = tool("read_appledouble.py", "show " + ShellQuote(folder_.pathOf("._" + name)));
    // Finds the first place where the key is followed by a space; a missing key gives a text in
    // brackets that no expected value equals.
    size_t at = shown.find(key + " ");
    if (at == std::string::npos) return "(no " + key + ")";
    // The value runs from behind the key and its space to the end of the line. For "flags 0x0500"
    // found at 0, the newline is at 12 and 12 - 0 - 5 - 1 = 6 characters are taken.
    return shown.substr(at + key.size() + 1, shown.find('\n', at) - at - key.size() - 1);
  }
  // The file's resource fork as the oracle reads it, saved as NAME.rsrc.
  std::string saveFork(const std::string& name) {
    std::string rsrc = shownLine(name, "rsrc");
    // The hex digits follow the first space of the value, so the word before it is dropped.
    std::string hex = rsrc.substr(rsrc.find(' ') + 1), bytes;
    // Two digits make one byte, and the condition i + 1 < size leaves out a single digit at the
    // end.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    // This adds a file to the scratch folder, so a test that compares the folder's entries must do
    // so before it calls saveFork.
    folder_.write(name + ".rsrc", bytes);
    return folder_.pathOf(name + ".rsrc");
  }
  // Setting the type and creator is what gives the file its sidecar, so tests that start from here
  // add an icon to a sidecar that already exists.
  FSRef presetFile(const std::string& name) {
    folder_.write(name, "the settings");
    FSRef ref = folder_.refOf(name);
    EXPECT_EQ(MacApplyTypeCreator_ref(&ref, FourCC("Q1Qf"), FourCC("KsMr")), noErr);
    return ref;
  }

  std::optional<std::string> python_;
  ScratchFolder folder_;
  PreviewInstance instance_;
};

TEST_F(FinderIcon, IcnsToPngShowsThePreviewWithItsShadow) {
  std::optional<std::string> icns2png = RunCommand("command -v icns2png");
  if (!icns2png) GTEST_SKIP() << "icns2png (Debian's icnsutils) is not installed";
  PictureOf picture(instance_.g(), 128, 128);
  FSRef ref = presetFile("planet.q1q");
  ASSERT_EQ(MaybeAddOSXIcon(picture.get(), &ref), noErr);
  std::string fork = saveFork("planet.q1q");
  // The script is silent when it succeeds, so its output is compared with "". The ID -16455 is the
  // one under which the next test lists the icon.
  ASSERT_EQ(tool("rsrc_body.py", ShellQuote(fork) + " icns -16455 " + ShellQuote(folder_.pathOf("icon.icns"))), "");
  std::string out = folder_.pathOf("png");
  // The folder must exist before icns2png writes into it, and && stops the command if mkdir fails.
  ASSERT_TRUE(RunCommand("mkdir " + ShellQuote(out) + " && icns2png -x -o " + ShellQuote(out) + " " +
                         ShellQuote(folder_.pathOf("icon.icns")) + " >/dev/null 2>&1"));
  HostImage png;
  std::string error;
  // icns2png names its output after the input file, the size and the depth.
  ASSERT_TRUE(LoadImageFile(out + "/icon_128x128x32.png", &png, &error)) << error;
  ASSERT_EQ(png.width, 128);
  ASSERT_EQ(png.height, 128);
  ASSERT_TRUE(png.alpha);
  // The expected picture, painted here the same way.
  PyramidDescriptor canvas{};
  InitPyramidProcs(&canvas, instance_.g());
  ASSERT_TRUE(TryToAllocatePyramid_new(&canvas, 128, 128, kPyrColor32bit, kPyrEdgeClamp));
  // Both sides come from PaintLovelyPreview, so the pixel comparison tests only what storing,
  // extracting and decoding do to the picture. The fixed numbers at the end tie it to the icon's
  // description.
  PaintLovelyPreview(picture.get(), &canvas);
  // Counts differing samples, but only the first five are reported: a picture that is wrong
  // throughout would otherwise give 128 x 128 x 4 = 65536 messages.
  int mismatches = 0;
  for (int32 y = 0; y < 128; ++y)
    for (int32 x = 0; x < 128; ++x) {
      int32 c[4];
      get_pyramid_sample_point4call(x, y, &canvas, 0, &c[0], &c[1], &c[2], &c[3]);
      // The planes of the loaded PNG come in the order of the sampler's channels, with alpha as
      // number 3.
      for (int plane = 0; plane < 4; ++plane)
        if (*png.sampleAddress(x, y, plane) != c[plane] && mismatches++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " plane " << plane;
    }
  EXPECT_EQ(mismatches, 0);
  DisposePyramidData(&canvas);
  // Placement and shadow as the decoder shows them.
  EXPECT_EQ(*png.sampleAddress(6, 6, 3), 255);
  EXPECT_EQ(*png.sampleAddress(5, 64, 3), 91);
  EXPECT_EQ(*png.sampleAddress(64, 122, 3), 163);
  EXPECT_EQ(*png.sampleAddress(64, 5, 3), 30);
}

TEST_F(FinderIcon, TheFileKeepsItsNameAndDataAndGainsOneNamedIconAndTheFlag) {
  PictureOf picture(instance_.g(), 400, 100);
  // A resource fork laid out by the oracle, with resources of its own.
  ASSERT_EQ(tool("read_rsrc.py", "make " + ShellQuote(folder_.pathOf("made.rsrc"))), "");
  std::string made = folder_.read("made.rsrc"), madeHex;
  // Writes the fork as hex, high digit first, so 0x4f becomes "4f". The byte has to be unsigned: a
  // negative char would index in front of the digit string.
  for (unsigned char byte : made) madeHex += "0123456789abcdef"[byte >> 4], madeHex += "0123456789abcdef"[byte & 15];
  folder_.write("planet.q1q", "the settings");
  // The sidecar starts with flags 0x0100 and a fork of its own, so the checks below can tell
  // adding to them from replacing them.
  ASSERT_EQ(tool("read_appledouble.py", "make " + ShellQuote(folder_.pathOf("._planet.q1q")) + " Q1Qf KsMr 0x0100 " +
                                            madeHex),
            "");
  FSRef ref = folder_.refOf("planet.q1q");
  // The date is set back after the file is written, because a later write would move it forward
  // again and the last check would prove nothing.
  utimbuf old{946684800, 946684800};  // 2000-01-01
  ASSERT_EQ(::utime(folder_.pathOf("planet.q1q").c_str(), &old), 0);

  // The current resource file is state shared by the whole process. Working on the icon's fork
  // must not leave another one selected.
  ResFileRefNum current = CurResFile();
  ASSERT_EQ(MaybeAddOSXIcon(picture.get(), &ref), noErr);
  ASSERT_EQ(MaybeAddOSXIcon(picture.get(), &ref), noErr) << "a second icon replaces the first";
  EXPECT_EQ(CurResFile(), current);

  EXPECT_EQ(folder_.read("planet.q1q"), "the settings");
  // Compared before saveFork adds its .rsrc file. made.rsrc is the test's own; a leftover working
  // file would show up here.
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"._planet.q1q", "made.rsrc", "planet.q1q"}))
      << "the file never changed its name";
  EXPECT_EQ(shownLine("planet.q1q", "type"), "Q1Qf");
  EXPECT_EQ(shownLine("planet.q1q", "creator"), "KsMr");
  // 0x0100 with the bit 0x0400 added gives 0x0500.
  EXPECT_EQ(shownLine("planet.q1q", "flags"), "0x0500") << "the custom-icon bit added to the flags it had";
  std::string listed = tool("read_rsrc.py", "list " + ShellQuote(saveFork("planet.q1q")));
  // The first four resources are those the oracle made, with their names and sizes intact. The
  // ICN# shares the ID -16455 with the icon and still stays, since a resource is known by type and
  // ID together. Two calls left just one icns.
  EXPECT_EQ(listed,
            "TEXT\t-1\t0\nTEXT\t128\t12\tHello\nICN#\t-16455\t3000\tnegative\nab\\x20c\t0\t2\tx\\x20y\n"
            "icns\t-16455\t81944\tcustom\\x20icon\n");
  struct stat status;
  ASSERT_EQ(::stat(folder_.pathOf("planet.q1q").c_str(), &status), 0);
  EXPECT_GT(status.st_mtime, old.modtime) << "the modification date is now";
}

TEST_F(FinderIcon, AFailedWriteLeavesTheSidecarAndFlagsAsTheyWere) {
  PictureOf picture(instance_.g(), 128, 128);
  FSRef ref = presetFile("planet.q1q");
  std::string before = folder_.read("._planet.q1q");
  {
    // The limit lasts only for this block, so that what follows can write to the folder normally.
    FileSizeLimit limit(4096);  // far below the icon's 81944 bytes
    EXPECT_EQ(MaybeAddOSXIcon(picture.get(), &ref), dskFulErr);
  }
  // The old sidecar must survive byte for byte, which rules out writing the icon over it in place.
  EXPECT_EQ(folder_.read("._planet.q1q"), before);
  EXPECT_EQ(folder_.read("planet.q1q"), "the settings");
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"._planet.q1q", "planet.q1q"})) << "no temporary file left";

  folder_.write("._planet.q1q", "not a sidecar");
  EXPECT_EQ(MaybeAddOSXIcon(picture.get(), &ref), ioErr) << "a damaged sidecar is refused";
  // Refusing means leaving alone: the bytes that could not be read as a sidecar are neither
  // repaired nor replaced.
  EXPECT_EQ(folder_.read("._planet.q1q"), "not a sidecar");

  // Copying the reference and changing only its path gives a reference in the same folder to a
  // file that does not exist.
  FSRef missing = ref;
  std::string gone = std::string(ref.path) + "-gone";
  std::snprintf(missing.path, sizeof missing.path, "%s", gone.c_str());
  EXPECT_EQ(MaybeAddOSXIcon(picture.get(), &missing), fnfErr);
  // The refused call made neither the missing file nor a sidecar for it.
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"._planet.q1q", "planet.q1q"}));
}

}  // namespace
