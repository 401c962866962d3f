// Drags out of the dialog on screen reach other programs through the
// desktop's drag-and-drop protocol: kesmara runs under a private X display
// beside two drop targets (tests/tools/xdnd_target.py), one that saves
// directly (XdndDirectSave0) as X11 file managers do and one that takes
// only text/uri-list. The memory well and the PSD button are dragged onto
// each with xdotool; each target gets the preset and the layered PSD, and a
// picture of the screen during a drag shows the drag image at the pointer.
// The direct-save target hears the protocol only through its proxy window
// (XdndProxy), as desktop windows do. The real file managers of the
// desktops (Thunar, pcmanfm, Nautilus, Dolphin, pcmanfm-qt, Nemo, Caja)
// take the same drags into a folder window, each in a suite of its own;
// and messages of the protocol from a hostile client that cause X errors
// end nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/ImageFiles.h"
#include "tests/support/BusSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Oracle.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedDialogRun.h"
#include "tests/support/SettingsEncoder.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Where the targets' windows lie on the 1280 x 1024 screen, below the
// dialog's window, and the points the drags end at.
constexpr int kTargetTop = 900;
const WindowSpot kOverDirectSave{330, 950}, kOverUriList{880, 950};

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

// Where dragOut releases the button: a last move away from the point, with
// the release at once after it, as a quick hand makes them.
WindowSpot releasedAt(const WindowSpot& to) { return WindowSpot{to.x + 12, to.y + 6}; }

// The button pressed on an item of the dialog and the drag begun, to a
// point of the dialog beside the item.
std::string pressAndDrag(int item) {
  WindowSpot from = MainWindowItemCentre(item);
  return onto(from) + "xdotool mousedown 1\n"
         "at " + std::to_string(from.x + 6) + " " + std::to_string(from.y + 6) + "\n"
         "at " + std::to_string(from.x + 40) + " " + std::to_string(from.y + 40) + "\n";
}

// A drag from an item of the dialog to a point of the screen, released
// once the target has heard the drag move over it (LOG.hoverN).
std::string dragOut(int item, const WindowSpot& to, const std::string& log, int n, const std::string& picture = "") {
  std::string marker = "\"$dir/" + log + "." + std::to_string(n) + "\"";
  return pressAndDrag(item) + "xdotool mousemove " + to.text() + " mousemove " + std::to_string(to.x + 8) + " " + std::to_string(to.y + 4) +
         "\nwait_for \"$dir/" + log + ".hover" + std::to_string(n) + "\"\n" +
         (picture.empty() ? "" : "shot root \"$dir/" + picture + "\"\n") + "xdotool mousemove " + releasedAt(to).text() +
         " mouseup 1\nwait_for " + marker + "\n";
}

// A hand's glide from one point of the screen to another as a shell
// function (glide X Y X2 Y2 [MOVES]): four moves unless told, each a
// moment after the last.
const std::string kGlide =
    "glide() {\n"
    "  local moves=${5:-4}\n"
    "  for i in $(seq $moves); do\n"
    "    xdotool mousemove $(($1 + ($3 - $1) * i / moves)) $(($2 + ($4 - $2) * i / moves)); sleep 0.05\n"
    "  done\n"
    "}\n";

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

// Why the on-screen tests with a client of the display in Python cannot
// run here; empty when they can, with the Python that imports Xlib.
std::string whyNoXlibSession(std::optional<std::string>* python) {
  std::string missing = DesktopSessionToolsMissing();
  if (!missing.empty()) return missing + " is not installed (tools/install-deps installs it)";
  *python = FindPython("Xlib");
  return *python ? "" : "no python3 imports Xlib (tools/install-deps installs python3-xlib)";
}

// A test with a display and a folder of its own, and the Python that
// imports Xlib for the protocol's test clients; skipped where they cannot
// run.
class XlibSession : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    if (std::string why = whyNoXlibSession(&python_); !why.empty()) GTEST_SKIP() << why;
    server_.emplace();
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
  }

  const std::string& python() const { return *python_; }
  const XvfbServer& server() const { return *server_; }
  const std::string& folder() const { return folder_.path(); }

 private:
  std::optional<std::string> python_;
  std::optional<XvfbServer> server_;
  ScratchFolder folder_;
};

class DragOutScreen : public XlibSession {};
class HostileXClient : public XlibSession {};

void expectLayeredPsd(const std::string& path) {
  EXPECT_EQ(FileText(path).substr(0, 4), "8BPS") << path;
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
  const std::string& dir = folder();
  fs::create_directory(dir + "/saved");
  fs::create_directory(dir + "/copied");
  std::string target = ShellQuote(python()) + " " + ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/xdnd_target.py");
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
  ASSERT_TRUE(RunBusSession(server(), dir, setup,
                                ShellQuote(KESMARA_PROGRAM) + " render --size 48x40 --dialog -o " +
                                    ShellQuote(dir + "/out.png"),
                                actions));

  auto saved = drops(dir + "/a"), copied = drops(dir + "/b");
  ASSERT_EQ(saved.size(), 2u);
  ASSERT_EQ(copied.size(), 2u);
  // Each target heard where the drop is before it was asked to take it.
  for (const auto& [targetDrops, spot] : {std::pair{saved, kOverDirectSave}, std::pair{copied, kOverUriList}})
    for (const auto& drop : targetDrops)
      EXPECT_EQ(drop["at"], (nlohmann::json{releasedAt(spot).x, releasedAt(spot).y})) << drop.dump();
  for (const auto& drop : saved) {
    EXPECT_EQ(drop["way"], "XdndDirectSave0") << drop.dump();
    EXPECT_EQ(drop["reply"], "S") << drop.dump();
  }
  EXPECT_EQ(saved[0]["name"], "Kesmara settings.q1q");
  EXPECT_EQ(saved[1]["name"], "Kesmara image.psd");
  // Each file comes with its "._" companion, which carries its Finder information.
  for (const auto& drop : copied) {
    EXPECT_EQ(drop["way"], "text/uri-list") << drop.dump();
    ASSERT_EQ(drop["uris"].size(), 2u) << drop.dump();
    std::string file = drop["uris"][0], sidecar = drop["uris"][1];
    EXPECT_EQ(fs::path(sidecar).filename().string(), "._" + fs::path(file).filename().string()) << drop.dump();
  }
  // The preset dropped is the memory dot the well showed, byte for byte.
  std::vector<std::string> dots;
  for (const auto& entry : fs::directory_iterator(dir + "/prefs"))
    if (entry.path().filename().string().rfind("Kesmara memory dot", 0) == 0) dots.push_back(FileText(entry.path()));
  for (const std::string& place : {dir + "/saved", dir + "/copied"}) {
    std::string preset = FileText(place + "/Kesmara settings.q1q");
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

// The PSD button dragged onto a program that takes only a list of files
// and reads it at the first move over it before it says that it takes the
// drop, as the file managers' list does (xdnd_target.py readsfirst), by a
// hand that glides there (only its last move over the program), rests a
// second and lets go: the program reads the list while the pointer rests,
// takes the drop and gets the layered PSD.
TEST_F(DragOutScreen, APsdLandsOnAProgramThatReadsTheListFirstAfterARest) {
  const std::string& dir = folder();
  fs::create_directory(dir + "/copied");
  std::string setup = kGlide + ShellQuote(python()) + " " + ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/xdnd_target.py") +
                      " readsfirst \"$dir/copied\" \"$dir/c\" 700 " + std::to_string(kTargetTop) +
                      " &\nc=$!\ntrap 'kill $c' EXIT\nwait_for \"$dir/c.ready\"\n";
  std::string actions = pressAndDrag(kPsdButton) + "xdotool mousemove " + std::to_string(kOverUriList.x) + " 700\n"
                        "glide " + std::to_string(kOverUriList.x) + " 700 " + kOverUriList.text() +
                        "\nsleep 1\nxdotool mouseup 1\nwait_for \"$dir/c.1\"\n" +
                        onto(MainWindowItemCentre(kOk)) + "xdotool click 1\n";
  ASSERT_TRUE(RunBusSession(server(), dir, setup,
                            ShellQuote(KESMARA_PROGRAM) + " render --size 48x40 --dialog -o " +
                                ShellQuote(dir + "/out.png"),
                            actions));
  auto taken = drops(dir + "/c");
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0]["way"], "text/uri-list") << taken[0].dump();
  EXPECT_TRUE(fs::exists(dir + "/c.read1")) << "the program read the list before the drop";
  expectLayeredPsd(dir + "/copied/Kesmara image.psd");
}

// The test target (tests/tools/xdnd_target.py) in a way, with its window's
// left edge at x below the dialog, logging to LOG and saving into
// LOG-folder; killed with the session (setupTargets).
std::string startTarget(const std::string& python, const std::string& way, const std::string& log, int x) {
  return "mkdir -p \"$dir/" + log + "-folder\"\n" + ShellQuote(python) + " " +
         ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/xdnd_target.py") + " " + way + " \"$dir/" + log + "-folder\" \"$dir/" +
         log + "\" " + std::to_string(x) + " " + std::to_string(kTargetTop) + " &\ntargets=\"$targets $!\"\n"
         "wait_for \"$dir/" + log + ".ready\"\n";
}

// The session's setup: the glide, a warning's dismissal (30 s at most for
// it to come), and targets that end with the session.
const std::string kSetupTargets = kGlide +
                                  "dismiss_warning() {\n"
                                  "  for i in $(seq 300); do\n"
                                  "    w=$(xdotool search --onlyvisible --name '^Kesmara: Warning$' | head -n 1)\n"
                                  "    [ -n \"$w\" ] && break; sleep 0.1\n"
                                  "  done\n"
                                  "  [ -n \"$w\" ] || give_up 'no warning came'\n"
                                  "  shot root \"$dir/warning.png\"\n"
                                  "  xdotool windowfocus --sync $w key Return\n"
                                  "  for i in $(seq 100); do\n"
                                  "    xdotool search --onlyvisible --name '^Kesmara: Warning$' >/dev/null || return 0\n"
                                  "    sleep 0.1\n"
                                  "  done\n"
                                  "  give_up 'the warning stays up'\n"
                                  "}\n"
                                  "targets=\ntrap 'kill $targets' EXIT\n";

// A dialog run at a size beside the targets the setup starts, its errors
// kept in dir/errors and told with a failure.
::testing::AssertionResult runBesideTargets(const XvfbServer& server, const std::string& dir, const std::string& targets,
                                            const std::string& actions, const std::string& size = "48x40") {
  std::string run = ShellQuote(KESMARA_PROGRAM) + " render --size " + size + " --dialog -o " +
                    ShellQuote(dir + "/out.png") + " 2>\"$dir/errors\"";
  ::testing::AssertionResult result = RunBusSession(server, dir, kSetupTargets + targets, run, actions);
  return result ? result : result << "\nIts errors:\n" << FileText(dir + "/errors");
}

// The glide from a point above a target's window to a point over it.
std::string glideOnto(const WindowSpot& to) {
  return "xdotool mousemove " + std::to_string(to.x) + " 700\nglide " + std::to_string(to.x) + " 700 " + to.text() + "\n";
}

// OK ended the dialog as it ends it: the image is written and the settings
// are cached for the next run.
void expectEndedWithOk(const std::string& dir) {
  EXPECT_TRUE(fs::exists(dir + "/out.png"));
  EXPECT_TRUE(fs::exists(dir + "/prefs/Kesmara cached settings C"));
}

std::vector<std::string> lines(const std::string& file) {
  std::vector<std::string> found;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) found.push_back(line);
  return found;
}

// Escape pressed while the memory well is dragged over a program (a real
// key press, to the dialog's window) ends the drag where it is: the program
// hears it leave, the release over it drops nothing, and the key goes no
// further: the dialog stays open, and OK renders and caches the settings.
TEST_F(DragOutScreen, EscapeEndsTheDragWhereItIsAndTheDialogStaysOpen) {
  const std::string& dir = folder();
  std::string actions = "at " + MainWindowItemCentre(kPresetLabel).text() + "; xdotool click 1\n" +
                        pressAndDrag(kMemoryWell) + glideOnto(kOverDirectSave) + "wait_for \"$dir/a.hover1\"\n"
                        "xdotool key Escape\nwait_for \"$dir/a.leave1\"\n"
                        "xdotool mousemove " + releasedAt(kOverDirectSave).text() + " mouseup 1\n" +
                        onto(MainWindowItemCentre(kOk)) + "xdotool click 1\n";
  ASSERT_TRUE(runBesideTargets(server(), dir, startTarget(python(), "directsave", "a", 150), actions));
  EXPECT_FALSE(fs::exists(dir + "/a.dropped1")) << "the release after Escape dropped";
  EXPECT_TRUE(fs::is_empty(dir + "/a-folder"));
  expectEndedWithOk(dir);
}

// Windows that meddle (xdnd_target.py pest): each says it finished as soon
// as the drag enters, and at each move names a place of its own for the
// direct save, asks for it, and reads the list. The well dragged across
// one onto another, where the hand rests, and released there: neither
// window gets the file, the drag does not tell the one under the resting
// pointer where it is over and over, and the drop, never finished while
// the window keeps asking for the types, ends in its bound with a warning
// that the file did not arrive. A second drop there ends at Escape, with
// no warning; OK then ends the dialog.
TEST_F(DragOutScreen, WindowsThatMeddleGetNothingAndADropNeverFinishedEnds) {
  const std::string& dir = folder();
  std::string actions = "at " + MainWindowItemCentre(kPresetLabel).text() + "; xdotool click 1\n" +
                        pressAndDrag(kMemoryWell) + glideOnto(kOverDirectSave) + "wait_for \"$dir/a.hover1\"\n"
                        "glide " + kOverDirectSave.text() + " " + kOverUriList.text() + "\nwait_for \"$dir/b.reads\"\n"
                        "sleep 1\ncp \"$dir/b.reads\" \"$dir/b.rested\"\nsleep 1\ncp \"$dir/b.reads\" \"$dir/b.released\"\n"
                        "xdotool mouseup 1\nwait_for \"$dir/b.dropped1\"\ndismiss_warning\n" +
                        pressAndDrag(kMemoryWell) + glideOnto(kOverUriList) + "wait_for \"$dir/b.hover2\"\n"
                        "xdotool mouseup 1\nwait_for \"$dir/b.dropped2\"\nxdotool windowfocus --sync $wid key Escape\n" +
                        onto(MainWindowItemCentre(kOk)) + "xdotool click 1\n";
  ASSERT_TRUE(runBesideTargets(server(), dir,
                               startTarget(python(), "pest", "a", 150) + startTarget(python(), "pest", "b", 700), actions));
  KeepTestPicture(dir + "/warning.png", "drag-out-never-finished.png");
  for (const char* log : {"a", "b"}) {
    std::string early = dir + "/" + log;
    EXPECT_TRUE(fs::is_empty(early + "-folder")) << log << " got the file";
    for (const std::string& reply : lines(early + ".early")) EXPECT_NE(reply, "S") << log << " was served a direct save";
  }
  EXPECT_EQ(FileText(dir + "/b.released"), FileText(dir + "/b.rested")) << "the drag kept telling where it is";
  std::string errors = FileText(dir + "/errors");
  EXPECT_NE(errors.find("did not finish in time"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("did not arrive"), errors.rfind("did not arrive")) << "the drop given up by Escape warned";
  expectEndedWithOk(dir);
}

// Drops where no file arrives say so: on a folder that holds the preset's
// name and its numbered names up to 999, where no 1000th is made (as files
// made in a folder take none), and on a program that takes the direct save
// but names no place for it and says it finished well (as a file manager
// does over a file's icon).
TEST_F(DragOutScreen, DropsWhereNoFileArrivesSaySo) {
  const std::string& dir = folder();
  fs::create_directory(dir + "/d-folder");
  for (int n = 1; n <= 999; ++n)
    std::ofstream(dir + "/d-folder/" + (n == 1 ? std::string("Kesmara settings.q1q")
                                                : "Kesmara settings " + std::to_string(n) + ".q1q"));
  std::string actions = "at " + MainWindowItemCentre(kPresetLabel).text() + "; xdotool click 1\n" +
                        dragOut(kMemoryWell, kOverUriList, "d", 1) + "dismiss_warning\ncp \"$dir/errors\" \"$dir/errors-d\"\n" +
                        dragOut(kMemoryWell, kOverDirectSave, "n", 1) + "dismiss_warning\n" +
                        onto(MainWindowItemCentre(kOk)) + "xdotool click 1\n";
  ASSERT_TRUE(runBesideTargets(server(), dir,
                               startTarget(python(), "noplace", "n", 150) + startTarget(python(), "directsave", "d", 700),
                               actions));
  EXPECT_EQ(drops(dir + "/d")[0]["reply"], "E");
  EXPECT_FALSE(fs::exists(dir + "/d-folder/Kesmara settings 1000.q1q"));
  EXPECT_NE(FileText(dir + "/errors-d").find("did not take the file"), std::string::npos) << FileText(dir + "/errors-d");
  EXPECT_EQ(drops(dir + "/n")[0]["reply"], "E");
  EXPECT_NE(FileText(dir + "/errors").find("named no place"), std::string::npos) << FileText(dir + "/errors");
  expectEndedWithOk(dir);
}

// The PSD button dragged onto a program that saves directly, at a size
// whose layered file takes a moment to make (it is made at the release,
// before the drop is sent): the progress window shows the work, the drag
// image is gone from over the program in a picture taken then, and the
// file arrives.
TEST_F(DragOutScreen, TheDragImageGoesAtTheReleaseAndTheProgressWindowShowsTheWork) {
  const std::string& dir = folder();
  std::string actions = pressAndDrag(kPsdButton) + glideOnto(kOverDirectSave) + "wait_for \"$dir/a.hover1\"\n"
                        "xdotool mouseup 1\nwait_window '^Kesmara: Progress$'\nshot root \"$dir/released.png\"\n"
                        "wait_for \"$dir/a.1\"\n" +
                        onto(MainWindowItemCentre(kOk)) + "xdotool click 1\n";
  ASSERT_TRUE(runBesideTargets(server(), dir, startTarget(python(), "directsave", "a", 150), actions, "384x384"));
  KeepTestPicture(dir + "/released.png", "drag-out-released.png");
  HostImage screen;
  std::string error;
  ASSERT_TRUE(LoadImageFile(dir + "/released.png", &screen, &error)) << error;
  EXPECT_EQ(markedPixels(screen, kOverDirectSave), 0) << "the drag image stays over the program after the release";
  expectLayeredPsd(dir + "/a-folder/Kesmara image.psd");
}

// A preset dragged in from the desktop (a file manager's drag, by the
// protocol's source in tests/tools/xdnd_source.py) onto the preview loads,
// with the drag-out machinery in place.
TEST_F(DragOutScreen, APresetDraggedInFromTheDesktopLoads) {
  if (!SettingsEncoderPython()) GTEST_SKIP() << "no python3 runs the settings encoder";
  const std::string& dir = folder();
  ASSERT_EQ(EncodeSettingsFile("--set planetSize=90", dir + "/big moon.q1q"), std::nullopt);
  WindowSpot preview = MainWindowItemCentre(kPreview);
  std::string actions = onto(preview) +
                        "read x y <<< \"$(xdotool getmouselocation | sed 's/x:\\([0-9]*\\) y:\\([0-9]*\\).*/\\1 \\2/')\"\n" +
                        ShellQuote(python()) + " " + ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/xdnd_source.py") +
                        " \"$dir/big moon.q1q\" $wid $x $y || give_up 'the window refused the drop'\n" +
                        onto(MainWindowItemCentre(kOk)) + "xdotool click 1\n";
  ASSERT_TRUE(RunBusSession(server(), dir, "",
                                ShellQuote(KESMARA_PROGRAM) + " render --size 16x16 --dialog --record " +
                                    ShellQuote(dir + "/r.txt") + " -o " + ShellQuote(dir + "/out.png"),
                                actions));
  EXPECT_NE(FileText(dir + "/r.txt").find("0014 integer 90"), std::string::npos) << FileText(dir + "/r.txt");
}

// Where the file manager's window is put on the 1280 x 1024 screen, below
// the dialog's window moved to the top-left corner, and the point of its
// (empty) folder view the drags end at; a point of the bare desktop (black)
// to the right of the dialog.
constexpr int kFileManagerTop = 770, kFileManagerHeight = 250;
const WindowSpot kOverFolderView{640, 930}, kOverDesktop{1200, 400};

// The regular files anywhere under a folder.
std::vector<std::string> regularFilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file()) files.push_back(it->path().string());
  return files;
}

// A real file manager and how the hand drags into it. The moves of the
// glide into the folder view and the rest there before the release differ
// from case to case, so that together the cases cover 2 to 10 moves and
// 0.2 to 3 s with one session each (a quick glide of the PSD into pcmanfm
// once ended pcmanfm). Where a file manager asks what to do with a drop in
// a menu (Move, Copy, Link), the hand picks its first entry, Move. Where it
// took the list of files rather than the direct save, a second drag brings
// a name its folder holds, and it asks its own question: the hand answers
// it with Escape, which keeps what is there.
struct FileManagerCase {
  const char* program;   // as its package names it
  int glideMoves;
  const char* rest;      // seconds, as sleep takes them
  const char* question;  // the title of its question about a name taken; empty: it asks none
};

void PrintTo(const FileManagerCase& manager, std::ostream* out) { *out << manager.program; }

const FileManagerCase kFileManagers[] = {
    {"thunar", 10, "0.2", ""},
    {"pcmanfm", 2, "1", ""},
    {"nautilus", 4, "3", "File conflict"},
    {"dolphin", 3, "0.5", "File Already Exists"},
    {"pcmanfm-qt", 6, "2", "Confirm to replace files"},
    {"nemo", 8, "0.3", ""},
    {"caja", 5, "1.5", ""},
};

// A drag from an item of the dialog into the file manager's folder view,
// as a hand makes it: the mouse goes on over the bare desktop (where a
// picture may be taken, and the cursor is looked at), glides in the case's
// moves into the view, rests there its time (and, when the cursor is
// looked at, until it no longer shows what it showed over the desktop, 10 s
// at most) and is released without another move. Then what the drop
// leads to is met (settle): the file named in the folder, or the file
// manager's question; the file manager must still run.
std::string dragIntoFolder(const FileManagerCase& manager, int item, const std::string& name,
                           const std::string& picture = "") {
  WindowSpot from = MainWindowItemCentre(item);
  std::string imageCorner = "+" + std::to_string(kOverDesktop.x - 24) + "+" + std::to_string(kOverDesktop.y - 24);
  bool looks = !picture.empty();
  return onto(from) + "xdotool mousedown 1\n"
         "at " + std::to_string(from.x + 6) + " " + std::to_string(from.y + 6) + "\n"
         "at " + std::to_string(from.x + 40) + " " + std::to_string(from.y + 40) + "\n"
         "xdotool mousemove " + kOverDesktop.text() + "\n" +
         (looks ? "wait_image_at " + imageCorner + "\nshot root \"$dir/" + picture + "\"\n"
                  "cursor >\"$dir/cursor-over-desktop\"\n" : "") +
         "glide " + kOverDesktop.text() + " " + kOverFolderView.text() + " " + std::to_string(manager.glideMoves) +
         "\nsleep " + manager.rest + "\n" +
         (looks ? "cursor_leaves \"$dir/cursor-over-desktop\" >\"$dir/cursor-over-folder\"\n" : "") +
         "xdotool mouseup 1\nalive\nsettle " + ShellQuote(name) + " " + ShellQuote(manager.question) + "\nalive\n";
}

// Pixels of the 48 x 48 square centred on a point that are the bare
// desktop's black, and that are not.
std::pair<int, int> blackAndMarked(const HostImage& screen, WindowSpot centre) {
  int black = 0, marked = 0;
  for (int y = centre.y - 24; y < centre.y + 24; ++y)
    for (int x = centre.x - 24; x < centre.x + 24; ++x) {
      int sum = 0;
      for (int c = 0; c < 3; ++c) sum += *screen.sampleAddress(x, y, c);
      ++(sum == 0 ? black : marked);
    }
  return {black, marked};
}

// The shell functions of a file manager's session: the file manager runs
// with a home of its own (no settings of the machine's user), in the
// background of the session's bus, as $manager.
std::string fileManagerSetup(const std::string& program, const std::string& python) {
  return "export HOME=\"$dir/home\" XDG_CONFIG_HOME=\"$dir/home/.config\" XDG_DATA_HOME=\"$dir/home/.local\"\n" +
         program + " \"$dir/drop\" >\"$dir/manager.log\" 2>&1 &\nmanager=$!\ntrap 'kill $manager' EXIT\n" + kGlide +
         "cursor() { " + ShellQuote(python) + " " + ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/cursor_image.py") +
         "; }\n"
         // The cursor now, once it differs from the one in the file.
         "cursor_leaves() {\n"
         "  for i in $(seq 100); do [ \"$(cursor)\" != \"$(cat \"$1\")\" ] && break; sleep 0.1; done\n"
         "  cursor\n"
         "}\n"
         "alive() {\n"
         "  kill -0 $manager 2>/dev/null || give_up \"the file manager ended: $(tail -n 5 \"$dir/manager.log\")\"\n"
         "}\n"
         // The file manager's dialogs on the screen (a question about a name is one).
         "visible_dialogs() {\n"
         "  for w in $(xdotool search --onlyvisible --pid $manager 2>/dev/null); do\n"
         "    xprop -id $w _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo $w\n"
         "  done\n"
         "}\n"
         // Clicks the first entry of the menu the file manager shows at a drop
         // (a window of its own of the popup menu's type), when it shows one.
         "click_menu() {\n"
         "  local w info\n"
         "  for w in $(xdotool search --onlyvisible --pid $manager 2>/dev/null); do\n"
         "    xprop -id $w _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_POPUP_MENU || continue\n"
         "    info=$(xwininfo -id $w)\n"
         "    shot root \"$dir/menu.png\"\n"
         "    xdotool mousemove $(( $(echo \"$info\" | sed -n 's/.*Absolute upper-left X: *//p') + 40 ))"
         " $(( $(echo \"$info\" | sed -n 's/.*Absolute upper-left Y: *//p') + 13 )) click 1\n"
         "    gone $w\n"
         "    return 0\n"
         "  done\n"
         "  return 1\n"
         "}\n"
         // Answers the question (window $1) with Escape, once a click amid its
         // text gave it the keys, and waits until the file manager's dialogs
         // (the work's progress) have gone.
         "answer() {\n"
         "  shot root \"$dir/question.png\"\n"
         "  eval $(xdotool getwindowgeometry --shell $1)\n"
         "  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1 key Escape\n"
         "  gone $1\n"
         "  for i in $(seq 300); do [ -z \"$(visible_dialogs)\" ] && return 0; sleep 0.1; done\n"
         "  give_up 'a dialog of the file manager stays up'\n"
         "}\n"
         // What follows a drop, as a hand meets it (30 s at most): the file $1
         // arriving in the folder ends it; a menu of what to do is answered
         // with Move, the question titled $2 (when given) with Escape, and
         // noted in $dir/asked.
         "settle() {\n"
         "  local i question\n"
         "  for i in $(seq 300); do\n"
         "    [ -e \"$dir/drop/$1\" ] && return 0\n"
         "    click_menu && continue\n"
         "    question=$([ -n \"$2\" ] && xdotool search --onlyvisible --name \"^$2\" 2>/dev/null | head -n 1)\n"
         "    [ -n \"$question\" ] && { echo \"$2\" >>\"$dir/asked\"; answer $question; return 0; }\n"
         "    sleep 0.1\n"
         "  done\n"
         "  give_up \"no $dir/drop/$1 and no question\"\n"
         "}\n"
         "wait_image_at() {\n"
         "  for i in $(seq 300); do xwininfo -root -children | grep -q \"48x48$1 \" && return 0; sleep 0.1; done\n"
         "  give_up \"no drag image at $1\"\n"
         "}\n"
         "wait_dot() {\n"
         "  for i in $(seq 300); do ls \"$dir/prefs\" | grep -q 'memory dot' && return 0; sleep 0.1; done\n"
         "  give_up 'no memory dot was stored'\n"
         "}\n";
}

class FileManagerDragOut : public ToolboxTest, public ::testing::WithParamInterface<FileManagerCase> {};

// The memory well (a stored dot) and the PSD button dragged onto the folder
// window of a real file manager by a hand that rests there before the
// release: the file manager takes the drop and the files land in its
// folder, each with its "._" companion; nothing is left behind in the
// temporary folder, and the file manager runs on after every drop. The well
// dragged there once more lands under a numbered name, with no question on
// the screen, where the file manager takes the direct save; else the file
// manager asks its own question. The drag image over the bare desktop is
// the icon alone, with no box around it; the cursor refuses the drop there
// and, over the folder, does not.
TEST_P(FileManagerDragOut, DragsFromTheWellAndThePsdButtonLandInTheFolderAndASecondIsNumberedOrAsked) {
  const FileManagerCase& manager = GetParam();
  std::string missing = DesktopSessionToolsMissing();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (tools/install-deps installs it)";
  for (const char* program : {manager.program, "openbox", "xmessage"})
    if (!RunCommand(std::string("command -v ") + program + " >/dev/null"))
      GTEST_SKIP() << program << " is not installed (tools/install-deps --tests installs it)";
  std::optional<std::string> python = FindPython("Xlib");
  if (!python) GTEST_SKIP() << "no python3 imports Xlib (tools/install-deps installs python3-xlib)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  // A desktop's window manager: it gives the file manager's question the keys.
  WindowManager windowManager(server.display());
  ASSERT_TRUE(windowManager.running()) << windowManager.messages();
  ScratchFolder folder;
  std::string dir = folder.path();
  for (const char* made : {"/drop", "/home", "/tmp"}) fs::create_directory(dir + made);
  std::string actions =
      "wait_window '^drop'\nfm=$other\n"
      "xdotool windowmove --sync $wid 0 0\n"
      "xdotool windowsize --sync $fm 1280 " + std::to_string(kFileManagerHeight) +
      " windowmove --sync $fm 0 " + std::to_string(kFileManagerTop) + "\n" +
      onto(MainWindowItemCentre(kPresetLabel)) + "xdotool click 1\nwait_dot\n" +
      dragIntoFolder(manager, kMemoryWell, "Kesmara settings.q1q") +
      dragIntoFolder(manager, kPsdButton, "Kesmara image.psd", "over-desktop.png") +
      "shot root \"$dir/dropped.png\"\n" + dragIntoFolder(manager, kMemoryWell, "Kesmara settings 2.q1q") +
      "shot root \"$dir/again.png\"\nvisible_dialogs >\"$dir/dialogs\"\n" +
      onto(MainWindowItemCentre(kOk)) + "xdotool click 1\nalive\n";
  ASSERT_TRUE(RunBusSession(server, dir, fileManagerSetup(manager.program, *python),
                            "TMPDIR=\"$dir/tmp\" " + ShellQuote(KESMARA_PROGRAM) + " render --size 48x40 --dialog -o " +
                                ShellQuote(dir + "/out.png"),
                            actions));
  std::string program = manager.program;
  KeepTestPicture(dir + "/over-desktop.png", program + "-drag-over-desktop.png");
  KeepTestPicture(dir + "/dropped.png", program + "-dropped.png");
  KeepTestPicture(dir + "/again.png", program + "-dropped-again.png");
  KeepTestPicture(dir + "/menu.png", program + "-menu-at-drop.png");
  KeepTestPicture(dir + "/question.png", program + "-question.png");

  // The preset is the memory dot the well showed, byte for byte, and reads as a settings file.
  std::string preset = dir + "/drop/Kesmara settings.q1q";
  bool isDot = false;
  for (const auto& entry : fs::directory_iterator(dir + "/prefs"))
    if (entry.path().filename().string().rfind("Kesmara memory dot", 0) == 0)
      isDot = isDot || FileText(entry.path()) == FileText(preset);
  EXPECT_TRUE(isDot) << preset << " holds a memory dot's preset";
  EXPECT_EQ(SettingsFileFields(preset)["version"], "40") << preset;
  expectLayeredPsd(dir + "/drop/Kesmara image.psd");
  // The second drag of the well lands beside the first under a numbered
  // name, with no question about replacing (nor about the companions the
  // user does not see) on the screen; or the question answered kept what
  // was there.
  std::vector<std::string> listing, expected{"._Kesmara image.psd", "._Kesmara settings.q1q", "Kesmara image.psd",
                                             "Kesmara settings.q1q"};
  for (const auto& entry : fs::directory_iterator(dir + "/drop")) listing.push_back(entry.path().filename().string());
  std::sort(listing.begin(), listing.end());
  bool asked = fs::exists(dir + "/asked");
  if (!asked) {
    EXPECT_EQ(FileText(dir + "/drop/Kesmara settings 2.q1q"), FileText(preset));
    expected.insert(expected.begin() + 1, "._Kesmara settings 2.q1q");
    expected.insert(expected.end() - 1, "Kesmara settings 2.q1q");
  }
  EXPECT_EQ(listing, expected);
  EXPECT_TRUE(fs::exists(dir + "/dialogs"));
  EXPECT_EQ(FileText(dir + "/dialogs"), "") << "a dialog stays up";
  EXPECT_EQ(regularFilesUnder(dir + "/tmp"), std::vector<std::string>()) << "files left in the temporary folder";

  HostImage screen;
  std::string error;
  ASSERT_TRUE(LoadImageFile(dir + "/over-desktop.png", &screen, &error)) << error;
  auto [black, marked] = blackAndMarked(screen, kOverDesktop);
  EXPECT_GT(marked, 300) << "the PSD icon follows the pointer over the desktop";
  EXPECT_GT(black, 48 * 48 / 4) << "the desktop shows around the icon (no box)";
  // Where nothing takes the drop the cursor refuses it; over the folder,
  // which takes it, it does not.
  std::string overDesktop = FileText(dir + "/cursor-over-desktop");
  EXPECT_FALSE(overDesktop.empty());
  EXPECT_NE(FileText(dir + "/cursor-over-folder"), overDesktop) << "the cursor over the folder still refuses the drop";
}

// One suite a file manager, so that ctest runs them side by side (each
// session's cost is mostly the file manager's start).
std::string programName(const ::testing::TestParamInfo<FileManagerCase>& info) {
  std::string name = info.param.program;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}
#define KESMARA_FILE_MANAGER_SUITE(Name, index) \
  INSTANTIATE_TEST_SUITE_P(RealFileManagers##Name, FileManagerDragOut, ::testing::Values(kFileManagers[index]), programName)
KESMARA_FILE_MANAGER_SUITE(Thunar, 0);
KESMARA_FILE_MANAGER_SUITE(Pcmanfm, 1);
KESMARA_FILE_MANAGER_SUITE(Nautilus, 2);
KESMARA_FILE_MANAGER_SUITE(Dolphin, 3);
KESMARA_FILE_MANAGER_SUITE(PcmanfmQt, 4);
KESMARA_FILE_MANAGER_SUITE(Nemo, 5);
KESMARA_FILE_MANAGER_SUITE(Caja, 6);
#undef KESMARA_FILE_MANAGER_SUITE

// Another client sends the dialog's window messages of the drag-and-drop
// protocol naming a window that no longer exists, so that the answers
// fail with X errors (tests/tools/x_hostile_client.py, which waits until
// the window has answered a well-formed move after them): the dialog goes
// on and ends with OK.
TEST_F(HostileXClient, XErrorsCausedByAnotherClientEndNothing) {
  const std::string& dir = folder();
  std::string actions = ShellQuote(python()) + " " + ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/x_hostile_client.py") +
                        " $wid || give_up 'the window did not answer after the hostile messages'\n" +
                        onto(MainWindowItemCentre(kOk)) + "xdotool click 1\n";
  ASSERT_TRUE(RunBusSession(server(), dir, "",
                            ShellQuote(KESMARA_PROGRAM) + " render --size 16x16 --dialog -o " +
                                ShellQuote(dir + "/out.png") + " 2>\"$dir/errors\"",
                            actions))
      << FileText(dir + "/errors");
}

}  // namespace
