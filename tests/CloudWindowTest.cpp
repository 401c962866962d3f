// The cloud-source window as a user drives it through `kesmara render` with
// a dialog script, against a loopback server standing in for the download
// hosts: a source picked and downloaded, after which the planet wears that
// picture the right way round; the list refreshed and the window
// cancelled; and a download that fails with its alert.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/ImageFiles.h"
#include "tests/support/CloudTestSupport.h"
#include "tests/support/GifBytes.h"
#include "tests/support/Python.h"
#include "tests/support/RecordedSettings.h"

namespace {

// Source 3's picture (its disk at 3, 14, 475 x 450): clouds over the part
// of the disk that isClouded picks, none elsewhere.
template <typename IsClouded>
std::string DiskGif(IsClouded isClouded) {
  constexpr int32 kWidth = 481, kHeight = 470;
  gdImagePtr image = gdImageCreate(kWidth, kHeight);
  gdImageColorAllocate(image, 0, 0, 0);
  gdImageColorAllocate(image, 255, 255, 255);
  for (int32 y = 0; y < kHeight; ++y)
    for (int32 x = 0; x < kWidth; ++x) {
      double u = (x - 3) / 475.0, v = (y - 14) / 450.0;
      gdImageSetPixel(image, x, y, isClouded(u, v) ? 1 : 0);
    }
  return GifBytesOf(image);
}

struct Outcome {
  int exitCode;
  std::string output;
};

class CloudWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.running()) GTEST_SKIP() << "the loopback server (/usr/bin/python3) did not start";
  }
  Outcome run(const std::string& script, const std::string& out, const std::string& extra = "") {
    std::ofstream(work.pathOf("script.txt")) << script;
    std::string command = "KESMARA_PREFS_DIR=" + ShellQuote(prefs()) + " KESMARA_CLOUD_SERVER=" +
                          ShellQuote(standIn.empty() ? server.origin() : standIn) + " " + ShellQuote(KESMARA_PROGRAM) +
                          " render --size 200x200 --dialog-script " + ShellQuote(work.pathOf("script.txt")) +
                          " --record " + ShellQuote(work.pathOf("recorded.txt")) + " " + extra + " -o " +
                          ShellQuote(work.pathOf(out)) + " 2>&1";
    Outcome outcome{-1, RunCommand(command + "; echo exit=$?").value_or("")};
    size_t at = outcome.output.rfind("exit=");
    if (at != std::string::npos) outcome.exitCode = std::stoi(outcome.output.substr(at + 5));
    return outcome;
  }
  std::string prefs() const { return work.pathOf("prefs"); }
  void serve(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(server.files().pathOf(path)).parent_path());
    server.files().write(path, bytes);
  }
  std::map<std::string, std::string> recorded() { return RecordedKeys(work.pathOf("recorded.txt")); }
  // The mean brightness of a render inside a box of the 200 x 200 picture.
  double brightness(const std::string& name, int32 x0, int32 y0, int32 x1, int32 y1) {
    HostImage picture;
    std::string error;
    EXPECT_TRUE(LoadImageFile(work.pathOf(name), &picture, &error)) << error;
    double sum = 0;
    int count = 0;
    for (int32 y = y0; y < y1; ++y)
      for (int32 x = x0; x < x1; ++x, ++count)
        for (int c = 0; c < 3; ++c) sum += picture.samples[(size_t(y) * size_t(picture.width) + size_t(x)) * 3 + size_t(c)];
    return count ? sum / count : 0;
  }

  LoopbackServer server;
  ScratchFolder work;
  std::string standIn;  // the server's origin when empty
};

constexpr const char* kSource3 = "data/east/latest_eastirhem.gif";

TEST_F(CloudWindow, APickedSourceIsDownloadedAndWornTheRightWayRound) {
  Outcome plain = run("key return\n", "plain.png");
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  // North: the upper half of the disk; east: its right half.
  serve(kSource3, DiskGif([](double, double v) { return v < 0.5; }));
  Outcome north = run("click 17\nscreenshot " + work.pathOf("window.png") + "\nclick 9\nclick 1\nkey return\n",
                      "north.png");
  ASSERT_EQ(north.exitCode, 0) << north.output;
  EXPECT_EQ(server.log(), std::vector<std::string>{"200 /data/east/latest_eastirhem.gif -"});
  auto keys = recorded();
  EXPECT_EQ(keys["0020"], " boolean true") << "real clouds on";
  EXPECT_EQ(keys["0047"], " integer 3") << "source 3 chosen";
  EXPECT_TRUE(std::filesystem::exists(prefs() + "/Kesmara cached clouds 03"));

  serve(kSource3, DiskGif([](double u, double) { return u > 0.5; }));
  Outcome east = run("click 17\nclick 9\nclick 1\nkey return\n", "east.png");
  ASSERT_EQ(east.exitCode, 0) << east.output;
  // The planet fills the middle of the picture; clouds brighten it.
  double northGain = brightness("north.png", 70, 40, 130, 80) - brightness("plain.png", 70, 40, 130, 80);
  double southGain = brightness("north.png", 70, 120, 130, 160) - brightness("plain.png", 70, 120, 130, 160);
  double eastGain = brightness("east.png", 120, 70, 160, 130) - brightness("plain.png", 120, 70, 160, 130);
  double westGain = brightness("east.png", 40, 70, 80, 130) - brightness("plain.png", 40, 70, 80, 130);
  EXPECT_GT(northGain, southGain + 30) << "the picture's top is the planet's north";
  EXPECT_GT(eastGain, westGain + 30) << "the picture's right is the planet's right";
}

TEST_F(CloudWindow, TheCachedCopyServesWithoutTheNetwork) {
  serve(kSource3, DiskGif([](double, double v) { return v < 0.5; }));
  ASSERT_EQ(run("click 17\nclick 9\nclick 1\nkey return\n", "first.png").exitCode, 0);
  Outcome cached = run("click 17\nclick 9\nclick 3\nkey return\n", "cached.png");
  ASSERT_EQ(cached.exitCode, 0) << cached.output;
  EXPECT_EQ(server.log().size(), 1u) << "item 3 loads the cache and downloads nothing";
  EXPECT_EQ(recorded()["0020"], " boolean true");
}

TEST_F(CloudWindow, ARefreshedListStaysAfterCancelAndNothingLoads) {
  std::string list = "not read as a list";
  serve("dl/kesmara-data-v3.dat", list);
  Outcome outcome = run("click 17\nclick 4\nclick 2\nkey return\n", "out.png");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  std::ifstream in(prefs() + "/Kesmara URLs v3", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), list);
  EXPECT_EQ(recorded()["0020"], " boolean false");
}

// The server's slow path sends a byte every 50 ms: the progress window's
// Cancel (its item 9) ends the download without an alert or clouds.
TEST_F(CloudWindow, TheProgressWindowsCancelEndsADownload) {
  serve(kSource3, DiskGif([](double, double v) { return v < 0.5; }));
  standIn = server.origin() + "/slow";
  Outcome outcome = run("click 17\nclick 9\nclick 1\nwait 0.3\nclick 9\nkey return\n", "out.png");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_EQ(outcome.output.find("HTTP error."), std::string::npos) << outcome.output;
  EXPECT_EQ(recorded()["0020"], " boolean false");
  EXPECT_FALSE(std::filesystem::exists(prefs() + "/Kesmara cached clouds 03"));
  EXPECT_TRUE(server.log().empty()) << "the slow download never completed";
}

TEST_F(CloudWindow, AFailedDownloadShowsItsAlertAndLeavesRealCloudsOff) {
  Outcome outcome = run("click 17\nclick 8\nclick 1\nkey return\nkey return\n", "out.png");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("Cannot find file."), std::string::npos) << outcome.output;
  EXPECT_EQ(recorded()["0020"], " boolean false");
  EXPECT_EQ(server.log(), std::vector<std::string>{"404 /data/west/latest_westvishem.gif -"});
}

TEST_F(CloudWindow, WritingTheListMakesTheSameFileAsTheProgramsWriter) {
  Outcome outcome = run("click 17\nclick 18\nscreenshot " + work.pathOf("written.png") + "\nclick 2\nkey return\n",
                        "out.png");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  std::ifstream in(prefs() + "/Kesmara URLs v3", std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\xFE\xDC\xAB\xB0\x00\x00\x00\x06", 8));
}

}  // namespace
