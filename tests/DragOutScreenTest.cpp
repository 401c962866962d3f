// Drags out of the dialog on screen reach other programs through the
// desktop's drag-and-drop protocol: kesmara runs under a private X display
// beside two drop targets (tests/tools/xdnd_target.py), one that saves
// directly (XdndDirectSave0) as X11 file managers do and one that takes
// only text/uri-list. The memory well and the PSD button are dragged onto
// each with xdotool; each target gets the preset and the layered PSD, and a
// picture of the screen during a drag shows the drag image at the pointer.
// The direct-save target hears the protocol only through its proxy window
// (XdndProxy), as desktop windows do.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/ImageFiles.h"
#include "tests/support/BusSession.h"
#include "tests/support/Oracle.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SettingsEncoder.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 1, kPreview = 18, kPsdButton = 71, kMemoryWell = 119, kPresetLabel = 146;
// Where the targets' windows lie on the 1280 x 1024 screen, below the
// dialog's window, and the points the drags end at.
constexpr int kTargetTop = 900;
const WindowSpot kOverDirectSave{330, 950}, kOverUriList{880, 950};

class DragOutScreen : public ToolboxTest {};

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<nlohmann::json> drops(const std::string& log) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// The mouse onto an item of the dialog, by way of a point beside it: the
// screen back end takes the position of a press from the last move it saw
// inside its window, and the first move back in after a drag out is taken
// as the entering.
std::string onto(const WindowSpot& spot) {
  return "at " + std::to_string(spot.x + 1) + " " + std::to_string(spot.y + 1) + "; at " + spot.text() + "\n";
}

// A drag from an item of the dialog to a point of the screen, released
// once the target has heard the drag move over it (LOG.hoverN).
std::string dragOut(int item, const WindowSpot& to, const std::string& log, int n, const std::string& picture = "") {
  WindowSpot from = MainWindowItemCentre(item);
  std::string marker = "\"$dir/" + log + "." + std::to_string(n) + "\"";
  return onto(from) + "xdotool mousedown 1\n"
         "at " + std::to_string(from.x + 6) + " " + std::to_string(from.y + 6) + "\n"
         "at " + std::to_string(from.x + 40) + " " + std::to_string(from.y + 40) + "\n"
         "xdotool mousemove " + to.text() + " mousemove " + std::to_string(to.x + 8) + " " + std::to_string(to.y + 4) +
         "\nwait_for \"$dir/" + log + ".hover" + std::to_string(n) + "\"\n" +
         (picture.empty() ? "" : "shot root \"$dir/" + picture + "\"\n") + "xdotool mouseup 1\nwait_for " + marker + "\n";
}

// Pixels of the 48 x 48 square centred on a point that are not the
// target window's white.
int markedPixels(const HostImage& screen, WindowSpot centre) {
  int marked = 0;
  for (int y = centre.y - 24; y < centre.y + 24; ++y)
    for (int x = centre.x - 24; x < centre.x + 24; ++x)
      for (int c = 0; c < 3; ++c)
        if (*screen.sampleAddress(x, y, c) < 200) {
          ++marked;
          break;
        }
  return marked;
}

void expectLayeredPsd(const std::string& path) {
  EXPECT_EQ(fileText(path).substr(0, 4), "8BPS") << path;
  std::string why;
  std::optional<nlohmann::json> psd = AskOracle("psd_layers.py", {{"path", path}}, "psd_tools", &why);
  if (!psd) {
    // Without psd-tools the signature above is the check; with it, psd-tools must read the file.
    if (FindPython("psd_tools")) ADD_FAILURE() << path << ": " << why;
    return;
  }
  EXPECT_EQ((*psd)["layers"].size(), 11u) << path;
}

TEST_F(DragOutScreen, DragsOutReachDirectSaveAndUriListTargets) {
  std::string missing = DesktopSessionToolsMissing();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (tools/install-deps installs it)";
  auto python = FindPython("Xlib");
  if (!python) GTEST_SKIP() << "no python3 imports Xlib (tools/install-deps installs python3-xlib)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScratchFolder folder;
  std::string dir = folder.path();
  fs::create_directory(dir + "/saved");
  fs::create_directory(dir + "/copied");
  std::string target = ShellQuote(*python) + " " + ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/xdnd_target.py");
  std::string top = " " + std::to_string(kTargetTop) + " &\n";
  std::string setup = target + " directsave \"$dir/saved\" \"$dir/a\" 150 " + std::to_string(kTargetTop) +
                      " proxy &\na=$!\n" + target +
                      " urilist \"$dir/copied\" \"$dir/b\" 700" + top + "b=$!\n"
                      "trap 'kill $a $b' EXIT\n"
                      "wait_for \"$dir/a.ready\"; wait_for \"$dir/b.ready\"\n";
  std::string actions = "at " + MainWindowItemCentre(kPresetLabel).text() + "; xdotool click 1\n" +
                        dragOut(kMemoryWell, kOverDirectSave, "a", 1) +
                        dragOut(kPsdButton, kOverDirectSave, "a", 2, "dragging.png") +
                        dragOut(kMemoryWell, kOverUriList, "b", 1) + dragOut(kPsdButton, kOverUriList, "b", 2) +
                        onto(MainWindowItemCentre(kOk)) + "xdotool click 1\n";
  ASSERT_TRUE(RunBusSession(server, dir, setup,
                                ShellQuote(KESMARA_PROGRAM) + " render --size 48x40 --dialog -o " +
                                    ShellQuote(dir + "/out.png"),
                                actions));

  auto saved = drops(dir + "/a"), copied = drops(dir + "/b");
  ASSERT_EQ(saved.size(), 2u);
  ASSERT_EQ(copied.size(), 2u);
  for (const auto& drop : saved) {
    EXPECT_EQ(drop["way"], "XdndDirectSave0") << drop.dump();
    EXPECT_EQ(drop["reply"], "S") << drop.dump();
  }
  EXPECT_EQ(saved[0]["name"], "Kesmara settings.q1q");
  EXPECT_EQ(saved[1]["name"], "Kesmara image.psd");
  for (const auto& drop : copied) {
    EXPECT_EQ(drop["way"], "text/uri-list") << drop.dump();
    EXPECT_EQ(drop["uris"].size(), 1u) << drop.dump();
  }
  // The preset dropped is the memory dot the well showed, byte for byte.
  std::vector<std::string> dots;
  for (const auto& entry : fs::directory_iterator(dir + "/prefs"))
    if (entry.path().filename().string().rfind("Kesmara memory dot", 0) == 0) dots.push_back(fileText(entry.path()));
  for (const std::string& place : {dir + "/saved", dir + "/copied"}) {
    std::string preset = fileText(place + "/Kesmara settings.q1q");
    EXPECT_FALSE(preset.empty()) << place;
    EXPECT_NE(std::find(dots.begin(), dots.end(), preset), dots.end()) << place << " holds a memory dot's preset";
    expectLayeredPsd(place + "/Kesmara image.psd");
  }
  EXPECT_TRUE(fs::exists(dir + "/saved/._Kesmara settings.q1q")) << "a direct save carries the Finder information";

  HostImage screen;
  std::string error;
  ASSERT_TRUE(LoadImageFile(dir + "/dragging.png", &screen, &error)) << error;
  EXPECT_GT(markedPixels(screen, WindowSpot{kOverDirectSave.x + 8, kOverDirectSave.y + 4}), 300)
      << "the PSD icon follows the pointer over the target";
  if (const char* keep = std::getenv("KESMARA_TEST_SAVE_DIR"))
    fs::copy_file(dir + "/dragging.png", std::string(keep) + "/drag-out.png", fs::copy_options::overwrite_existing);
}

// A preset dragged in from the desktop (a file manager's drag, by the
// protocol's source in tests/tools/xdnd_source.py) onto the preview loads,
// with the drag-out machinery in place.
TEST_F(DragOutScreen, APresetDraggedInFromTheDesktopLoads) {
  std::string missing = DesktopSessionToolsMissing();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (tools/install-deps installs it)";
  auto python = FindPython("Xlib");
  if (!python) GTEST_SKIP() << "no python3 imports Xlib (tools/install-deps installs python3-xlib)";
  if (!SettingsEncoderPython()) GTEST_SKIP() << "no python3 runs the settings encoder";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScratchFolder folder;
  std::string dir = folder.path();
  ASSERT_EQ(EncodeSettingsFile("--set planetSize=90", dir + "/big moon.q1q"), std::nullopt);
  WindowSpot preview = MainWindowItemCentre(kPreview);
  std::string actions = onto(preview) +
                        "read x y <<< \"$(xdotool getmouselocation | sed 's/x:\\([0-9]*\\) y:\\([0-9]*\\).*/\\1 \\2/')\"\n" +
                        ShellQuote(*python) + " " + ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/xdnd_source.py") +
                        " \"$dir/big moon.q1q\" $wid $x $y || give_up 'the window refused the drop'\n" +
                        onto(MainWindowItemCentre(kOk)) + "xdotool click 1\n";
  ASSERT_TRUE(RunBusSession(server, dir, "",
                                ShellQuote(KESMARA_PROGRAM) + " render --size 16x16 --dialog --record " +
                                    ShellQuote(dir + "/r.txt") + " -o " + ShellQuote(dir + "/out.png"),
                                actions));
  EXPECT_NE(fileText(dir + "/r.txt").find("0014 integer 90"), std::string::npos) << fileText(dir + "/r.txt");
}

}  // namespace
