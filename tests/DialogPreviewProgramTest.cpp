// The dialog's live preview as a user meets it through `kesmara render
// --dialog-script`: OK without changes renders what a run without the
// dialog renders, Cancel leaves the image and the settings alone, a click in
// the preview moves the planet, a drag pans a zoomed-in preview, the
// window's picture shows the rendered planet, and the settings cached at OK
// carry a thumbnail of it (decoded by djpeg, an independent reader).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "files/StateFileNames.h"
#include "host/ImageFiles.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/Python.h"
#include "tests/support/RecordedSettings.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The preview view (item 18) in the window's content: 440 x 440 at (16, 16).
constexpr int kPreviewLeft = 16, kPreviewTop = 16, kPreviewSide = 440;

class DialogPreviewProgram : public ::testing::Test {
 protected:
  // Runs kesmara with the arguments; its exit code.
  int run(const std::string& arguments) {
    std::string command = "KESMARA_PREFS_DIR=" + ShellQuote(folder_.pathOf("prefs")) + " " +
                          ShellQuote(KESMARA_PROGRAM) + " " + arguments + " > " +
                          ShellQuote(folder_.pathOf("output.txt")) + " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A dialog run on the script; its exit code.
  int dialog(const std::string& size, const std::string& script, const std::string& record, const std::string& out,
             const std::string& extra = "") {
    std::ofstream(path("script.txt")) << script;
    return run("render --size " + size + " --dialog-script " + quoted("script.txt") + " --record " + quoted(record) +
               " -o " + quoted(out) + " " + extra);
  }
  std::string output() {
    std::ifstream in(path("output.txt"));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string path(const std::string& name) const { return folder_.pathOf(name); }
  std::string quoted(const std::string& name) const { return ShellQuote(path(name)); }
  HostImage load(const std::string& name) {
    HostImage image;
    std::string error;
    EXPECT_TRUE(LoadImageFile(path(name), &image, &error)) << error;
    return image;
  }
  double recordedFloat(const std::string& file, const std::string& key) {
    std::string value = RecordedKeys(path(file))[key];
    EXPECT_EQ(value.rfind(" float ", 0), 0u) << key << " in " << file << ": '" << value << "'";
    return value.size() > 7 ? std::stod(value.substr(7)) : NAN;
  }

  ScratchFolder folder_;
};

// A script line pressing the mouse at a point of the preview view.
std::string previewPoint(int x, int y) {
  return std::to_string(kPreviewLeft + x) + " " + std::to_string(kPreviewTop + y);
}

// The spread of the samples of a region: 0 for an empty well.
double spreadOf(const HostImage& image, int left, int top, int side) {
  double sum = 0, sumSquares = 0;
  int n = 0;
  for (int y = top; y < top + side; ++y)
    for (int x = left; x < left + side; ++x) {
      for (int c = 0; c < image.colourPlanes(); ++c, ++n) {
        double sample = *image.sampleAddress(x, y, c);
        sum += sample;
        sumSquares += sample * sample;
      }
    }
  double mean = sum / n;
  return std::sqrt(std::max(0.0, sumSquares / n - mean * mean));
}

TEST_F(DialogPreviewProgram, OkWithoutChangesRendersAsWithoutTheDialog) {
  ASSERT_EQ(run("render --size 256x256 --record " + quoted("plain.txt") + " -o " + quoted("plain.png")), 0) << output();
  ASSERT_EQ(dialog("256x256", "key return\n", "dialog.txt", "dialog.png"), 0) << output();
  EXPECT_EQ(RecordedKeys(path("plain.txt")), RecordedKeys(path("dialog.txt")));
  EXPECT_EQ(load("plain.png").samples, load("dialog.png").samples);
}

// Cancel after changing a slider: exit code 1 (the plug-in's -128), no
// image written over the input, and the next run starts from the settings
// the dialog started with.
TEST_F(DialogPreviewProgram, CancelLeavesTheImageAndTheSettings) {
  HostImage input = BlankImage(64, 48, 8, true, false);
  std::mt19937 random(20);
  for (uint8_t& sample : input.samples) sample = uint8_t(random());
  std::string error;
  ASSERT_TRUE(SaveImageFile(path("in.png"), input, &error)) << error;
  ASSERT_EQ(run("render --in " + quoted("in.png") + " --record " + quoted("before.txt") + " -o " + quoted("a.png")), 0);
  std::ofstream(path("script.txt")) << "drag 37 400 0\nclick " << previewPoint(100, 100) << "\nkey escape\n";
  EXPECT_EQ(run("render --in " + quoted("in.png") + " --dialog-script " + quoted("script.txt") + " -o " +
                quoted("cancelled.png")),
            1)
      << output();
  EXPECT_FALSE(std::filesystem::exists(path("cancelled.png")));
  EXPECT_EQ(load("in.png").samples, input.samples);
  ASSERT_EQ(run("render --in " + quoted("in.png") + " --record " + quoted("after.txt") + " -o " + quoted("b.png")), 0);
  EXPECT_EQ(RecordedKeys(path("before.txt")), RecordedKeys(path("after.txt")));
}

// On a 256 x 256 image the preview shows the whole image at 100 %, centred
// in the view at (92, 92): a click at (92 + 64, 92 + 128) is the image
// point (64, 128), the centre (0.25, 0.5).
TEST_F(DialogPreviewProgram, AClickInThePreviewMovesThePlanet) {
  ASSERT_EQ(dialog("256x256", "key return\n", "plain.txt", "plain.png"), 0) << output();
  ASSERT_EQ(dialog("256x256", "click " + previewPoint(156, 220) + "\nkey return\n", "click.txt", "click.png"), 0)
      << output();
  EXPECT_NEAR(recordedFloat("click.txt", "0057"), 0.25, 1e-6);
  EXPECT_NEAR(recordedFloat("click.txt", "0058"), 0.5, 1e-6);
  EXPECT_NE(load("plain.png").samples, load("click.png").samples) << "the planet moved in the final render";
}

// On a 600 x 600 image the preview starts at 50 %; zoomed in to 100 % a
// drag by (-50, -30) pans the visible part by (50, 30) image pixels, so the
// same click afterwards lands 50 and 30 pixels further.
TEST_F(DialogPreviewProgram, ADragPansTheZoomedInPreview) {
  std::string zoomIn = "click 32\n";
  std::string click = "click " + previewPoint(104, 104) + "\nkey return\n";
  ASSERT_EQ(dialog("600x600", zoomIn + click, "still.txt", "still.png"), 0) << output();
  std::string drag = "drag " + previewPoint(200, 200) + " " + previewPoint(150, 170) + "\n";
  ASSERT_EQ(dialog("600x600", zoomIn + drag + click, "panned.txt", "panned.png"), 0) << output();
  EXPECT_NEAR(recordedFloat("panned.txt", "0057") - recordedFloat("still.txt", "0057"), 50.0 / 600, 1e-5);
  EXPECT_NEAR(recordedFloat("panned.txt", "0058") - recordedFloat("still.txt", "0058"), 30.0 / 600, 1e-5);
}

// The picture of the window as OK is pressed holds the rendered planet in
// the preview: the middle of the view is far from the empty well's flat grey.
TEST_F(DialogPreviewProgram, TheWindowShowsTheRenderedPreview) {
  ASSERT_EQ(dialog("256x256", "screenshot " + path("dialog.png") + "\nkey return\n", "d.txt", "out.png"), 0)
      << output();
  HostImage shot = load("dialog.png");
  ASSERT_EQ(shot.width, 1040);
  int middle = kPreviewLeft + kPreviewSide / 2;
  EXPECT_GT(spreadOf(shot, middle - 100, middle - 100, 200), 20.0) << "the preview shows a planet";
}

// The settings cached at OK carry a 128 x 128 JPEG thumbnail of the
// preview: djpeg reads it, and it shows the planet, not a black square.
TEST_F(DialogPreviewProgram, TheCachedSettingsCarryAThumbnailOfThePlanet) {
  ASSERT_EQ(dialog("256x256", "key return\n", "d.txt", "out.png"), 0) << output();
  std::vector<uint8_t> file = ReadAllBytes(path("prefs/") + kCachedSettingsFileName);
  const uint8_t start[] = {0xFF, 0xD8, 0xFF};
  auto jpeg = std::search(file.begin(), file.end(), std::begin(start), std::end(start));
  ASSERT_NE(jpeg, file.end()) << "no JPEG in the cached settings";
  WriteBytes(path("thumb.jpg"), std::vector<uint8_t>(jpeg, file.end()));
  auto decoded = RunTool("djpeg", "-ppm -outfile " + quoted("thumb.ppm") + " " + quoted("thumb.jpg"));
  if (!decoded) GTEST_SKIP() << "djpeg is not installed (tools/install-deps installs libjpeg-turbo-progs)";
  std::optional<Picture> thumb = ReadPnm(path("thumb.ppm"));
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->width, 128);
  EXPECT_EQ(thumb->height, 128);
  int bright = 0;
  for (uint8_t sample : thumb->bytes) bright += sample > 40;
  EXPECT_GT(bright, int(thumb->bytes.size() / 10)) << "the thumbnail shows the lit planet";
  if (const char* keep = std::getenv("KESMARA_TEST_SAVE_DIR"))
    std::filesystem::copy_file(path("thumb.ppm"), std::string(keep) + "/cached-thumbnail.ppm",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
