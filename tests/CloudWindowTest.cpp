// The cloud-source window as a user drives it through `kesmara render` with
// a dialog script, against a loopback server standing in for the download
// hosts: a source picked and downloaded, after which the planet wears that
// picture the right way round; a JPEG source of the satellite archive
// downloaded, worn, and found in its cache by the next run, also when its
// cache file could not be written; the list refreshed and the window
// cancelled; and a download that fails with its alert.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <ctime>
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

// Source 9's picture (its disk at 49, 52, 2402 x 2397 in a 2500 x 2500
// picture, black level 0.25): white over the upper half of the disk, as a
// greyscale JPEG made by cjpeg; empty when cjpeg is missing.
std::string NorthJpeg(const ScratchFolder& work) {
  constexpr int32 kSide = 2500;
  std::string pixels(size_t(kSide) * kSide, '\0');
  for (int32 y = 52; y < 52 + 2397 / 2; ++y)
    for (int32 x = 49; x < 49 + 2402; ++x) pixels[size_t(y) * kSide + size_t(x)] = char(255);
  std::ofstream(work.pathOf("north.pgm"), std::ios::binary) << "P5\n" << kSide << " " << kSide << "\n255\n" << pixels;
  if (!RunCommand("cjpeg -grayscale " + ShellQuote(work.pathOf("north.pgm")) + " > " +
                  ShellQuote(work.pathOf("north.jpeg"))))
    return "";
  std::ifstream in(work.pathOf("north.jpeg"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where source 9's URL points on the program's clock (8 hours behind UTC)
// at `when`: the picture of 18:00 two days earlier, dates without leading
// zeros.
std::string Source9Path(std::time_t when) {
  std::time_t twoDaysBefore = when - 8 * 3600 - 48 * 3600;
  std::tm t{};
  gmtime_r(&twoDaysBefore, &t);
  char path[128];
  std::snprintf(path, sizeof path, "xrit/057.0E/MET/%d/%d/%d/1800/%d_%d_%d_1800_MET7_2_S1.jpeg", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return path;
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
    if (!limits.empty()) command = "bash -c " + ShellQuote(limits + "; " + command);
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
  // The mean brightness of a picture inside a box (cut to the picture).
  double brightness(const std::string& name, int32 x0, int32 y0, int32 x1, int32 y1) {
    HostImage picture;
    std::string error;
    EXPECT_TRUE(LoadImageFile(work.pathOf(name), &picture, &error)) << error;
    x1 = std::min(x1, picture.width), y1 = std::min(y1, picture.height);
    double sum = 0;
    int count = 0;
    for (int32 y = y0; y < y1; ++y)
      for (int32 x = x0; x < x1; ++x, ++count)
        for (int c = 0; c < 3; ++c) sum += picture.samples[(size_t(y) * size_t(picture.width) + size_t(x)) * 3 + size_t(c)];
    return count ? sum / count : 0;
  }

  // Copies pictures of the run into KESMARA_TEST_SAVE_DIR, when set, to be looked at.
  void keepForViewing(std::initializer_list<const char*> names) {
    const char* folder = std::getenv("KESMARA_TEST_SAVE_DIR");
    if (!folder || !*folder) return;
    for (const char* name : names)
      std::filesystem::copy_file(work.pathOf(name), std::string(folder) + "/cloud-window-" + name,
                                 std::filesystem::copy_options::overwrite_existing);
  }
  // Serves source 9's picture where the program will look for it during
  // the next few minutes.
  void serveSource9(const std::string& jpeg) {
    std::time_t now = std::time(nullptr);
    for (std::time_t when : {now, now + 600}) serve(Source9Path(when), jpeg);
  }

  LoopbackServer server;
  ScratchFolder work;
  std::string standIn;  // the server's origin when empty
  std::string limits;   // shell commands run before the program (bash)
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

// Source 9 (item 15) is a JPEG of the satellite archive: its picture is
// saved as "Kesmara clouds.jpg", converted, cached and worn; the next run
// starts with real clouds from that cache and downloads nothing.
TEST_F(CloudWindow, AJpegSourceIsDownloadedWornAndCached) {
  std::string jpeg = NorthJpeg(work);
  if (jpeg.empty()) GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
  Outcome plain = run("key return\n", "plain.png");
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  serveSource9(jpeg);
  Outcome first = run("click 17\nclick 15\nclick 1\nkey return\n", "jpeg.png");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ASSERT_EQ(server.log().size(), 1u);
  EXPECT_EQ(server.log()[0].rfind("200 /xrit/057.0E/MET/", 0), 0u) << server.log()[0];
  EXPECT_NE(server.log()[0].find("_1800_MET7_2_S1.jpeg -"), std::string::npos) << server.log()[0];
  EXPECT_TRUE(std::filesystem::exists(prefs() + "/Kesmara clouds.jpg"));
  EXPECT_TRUE(std::filesystem::exists(prefs() + "/Kesmara cached clouds 09"));
  auto keys = recorded();
  EXPECT_EQ(keys["0020"], " boolean true") << "real clouds on";
  EXPECT_EQ(keys["0047"], " integer 9");
  double northGain = brightness("jpeg.png", 70, 40, 130, 80) - brightness("plain.png", 70, 40, 130, 80);
  double southGain = brightness("jpeg.png", 70, 120, 130, 160) - brightness("plain.png", 70, 120, 130, 160);
  EXPECT_GT(northGain, southGain + 30) << "the clouds of the picture's top half show in the north";

  Outcome later = run("key return\n", "later.png");
  ASSERT_EQ(later.exitCode, 0) << later.output;
  EXPECT_EQ(server.log().size(), 1u) << "the next run reads the cache and downloads nothing";
  EXPECT_EQ(recorded()["0047"], " integer 9");
  EXPECT_NEAR(brightness("later.png", 70, 40, 130, 80), brightness("jpeg.png", 70, 40, 130, 80), 1.0)
      << "the same clouds from the cache";
  keepForViewing({"plain.png", "jpeg.png", "later.png"});
}

// A cache file that cannot be written (the file size limit of this run
// stops it half way, as a full disk would): the alert says so, and the
// clouds just downloaded still show in the preview (the window as the
// dialog ends) and in the final render, as they do when they are cached.
TEST_F(CloudWindow, CloudsWhoseCacheCannotBeWrittenStillShow) {
  std::string jpeg = NorthJpeg(work);
  if (jpeg.empty()) GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
  serveSource9(jpeg);
  const std::string pickSource9 = "click 17\nclick 15\nclick 1\nkey return\nkey return\n";
  // Each run from an empty Preferences folder, so that all start alike.
  ASSERT_EQ(run("key return\n", "plain.png", "--screenshot " + ShellQuote(work.pathOf("plain-window.png"))).exitCode, 0);
  std::filesystem::remove_all(prefs());
  ASSERT_EQ(run(pickSource9, "cached.png", "--screenshot " + ShellQuote(work.pathOf("cached-window.png"))).exitCode, 0);
  std::filesystem::remove_all(prefs());
  // 4 MB: the picture (well under) downloads; the 8 MB cache file does not fit.
  limits = "trap '' XFSZ; ulimit -f 4096";
  Outcome outcome = run(pickSource9, "uncached.png", "--screenshot " + ShellQuote(work.pathOf("uncached-window.png")));
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("could not be saved in their cache file"), std::string::npos) << outcome.output;
  EXPECT_FALSE(std::filesystem::exists(prefs() + "/Kesmara cached clouds 09"));
  EXPECT_EQ(recorded()["0020"], " boolean true") << "real clouds on";
  for (const char* picture : {"uncached.png", "uncached-window.png"}) {
    SCOPED_TRACE(picture);
    std::string cached = std::string(picture).replace(0, 2, "");  // "cached..."
    double withClouds = brightness(picture, 0, 0, 1000, 1000);
    EXPECT_NEAR(withClouds, brightness(cached, 0, 0, 1000, 1000), 0.01) << "the same clouds as from a cache";
  }
  EXPECT_GT(brightness("uncached.png", 70, 40, 130, 80), brightness("plain.png", 70, 40, 130, 80) + 30);
  EXPECT_NE(brightness("uncached-window.png", 0, 0, 1000, 1000), brightness("plain-window.png", 0, 0, 1000, 1000));
  keepForViewing({"plain-window.png", "cached-window.png", "uncached-window.png", "uncached.png"});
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
