// The dialog on a desktop with a window manager (openbox under Xvfb), driven
// from outside with xdotool and read back with xprop and screenshots, as a
// user at a Linux desktop meets it:
// - every window the dialog opens over its main window is transient for it,
//   a modal dialog, titled by what it is, and stays on top when the main
//   window is clicked; the main window fits a 1366 x 768 screen with a panel;
// - SIGTERM and Ctrl-C while the file chooser is up end the run as Cancel
//   does;
// - Shift-click empties a memory dot, the first press on the dialog while
//   another program has the focus starts a drag, and the window resized from
//   outside shows a larger preview, refitted when it showed the whole image;
// - the About sheet holds the main window, and the built-in chooser pages
//   through a long list by its keys and its scroll bar;
// - the window manager's close buttons cancel a PSD export, and the number
//   boxes take Control-A and Shift-Tab;
// - the built-in chooser asks before a save replaces a file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/StateFileNames.h"
#include "host/ImageFiles.h"
#include "tests/support/BusSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Python.h"
#include "tests/support/RecordedSettings.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SettingsEncoder.h"
#include "tests/support/ToolboxTestSupport.h"
#include "tests/support/XvfbServer.h"

namespace {

constexpr int kPanelHeight = 40;

// A desktop panel: a window along the bottom of the screen that reserves
// its strip (_NET_WM_STRUT), so the window manager's work area excludes it.
class Panel {
 public:
  Panel(const std::string& display, int screenWidth, int screenHeight) {
    std::string geometry = std::to_string(screenWidth) + "x" + std::to_string(kPanelHeight) + "+0+" +
                           std::to_string(screenHeight - kPanelHeight);
    pid_ = StartOnDisplay(display, {"xmessage", "-name", "panel", "-geometry", geometry, "panel"}, -1);
    std::string on = "DISPLAY=" + display + " ";
    // A search that meets a window going as it looks fails: it is asked
    // again, for 30 s at most.
    std::string id;
    for (int tries = 0; tries < 300 && id.empty(); ++tries) {
      auto window = RunCommand(on + "xdotool search --name '^panel$' 2>/dev/null | head -n 1");
      if (window && !window->empty()) id = window->substr(0, window->find('\n'));
      else std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (id.empty()) {
      problem_ = "the panel's window did not appear in 30 s";
      return;
    }
    std::string strut = "0,0,0," + std::to_string(kPanelHeight);
    RunCommand(on + "xprop -id " + id + " -f _NET_WM_STRUT 32c -set _NET_WM_STRUT " + strut);
    RunCommand(on + "xprop -id " + id + " -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL " + strut +
               ",0,0,0,0,0,0,0," + std::to_string(screenWidth - 1));
    // The window manager takes the strut in when the property changes.
    std::string area;
    for (int tries = 0; tries < 300 && !reserved_; ++tries) {
      area = RunCommand(on + "xprop -root _NET_WORKAREA").value_or("");
      reserved_ = area.find(", " + std::to_string(screenHeight - kPanelHeight) + ",") != std::string::npos;
      if (!reserved_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!reserved_)
      problem_ = "the window manager's work area did not leave out the panel's strip in 30 s: " + area +
                 RunCommand(on + "xprop -id " + id + " _NET_WM_STRUT WM_NAME 2>&1").value_or("") +
                 RunCommand(on + "xwininfo -id " + id + " | grep 'Map State'").value_or("");
  }
  ~Panel() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  bool reserved() const { return reserved_; }
  // Why the strip is not reserved.
  const std::string& problem() const { return problem_; }

 private:
  pid_t pid_ = -1;
  bool reserved_ = false;
  std::string problem_;
};

// The numbers after "=" or "#" or ":" on an xprop or xwininfo line naming
// the key, in order (decimal or 0x hexadecimal).
std::vector<long> numbersAfter(const std::string& text, const std::string& key) {
  std::vector<long> numbers;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(key) == std::string::npos) continue;
    size_t start = line.find_first_of("=#:", line.find(key) + key.size());
    if (start == std::string::npos) continue;
    std::string rest = line.substr(start + 1);
    std::replace(rest.begin(), rest.end(), ',', ' ');
    std::istringstream words(rest);
    for (std::string word; words >> word;)
      if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
        numbers.push_back(std::stol(word, nullptr, 0));
  }
  return numbers;
}

// Skips without Xvfb or xdotool; the window manager and the X tools the
// checks read with are installed by tools/install-deps and must be there.
#define SKIP_WITHOUT_A_DISPLAY_SERVER()                                                                   \
  do {                                                                                                    \
    std::string missing;                                                                                  \
    if (!XvfbServer::ToolsPresent(&missing))                                                              \
      GTEST_SKIP() << missing << " is not installed (tools/install-deps installs xvfb and xdotool)";     \
    for (const char* tool : {"openbox", "xprop", "xwininfo", "xmessage", "import"})                       \
      ASSERT_TRUE(RunCommand(std::string("command -v ") + tool + " >/dev/null"))                          \
          << tool << " is missing: tools/install-deps installs openbox, x11-utils and imagemagick";       \
  } while (0)

class DesktopWindows : public ToolboxTest {
 protected:
  std::string spot(int item, int dx = 0) {
    if (centres_.empty())
      centres_ = MainWindowItemCentres({7, 17, 25, 32, 33, 34, 35, 37, 71, 72, 79, 116, 125, 126});
    return std::to_string(centres_[item].x + dx) + " " + std::to_string(centres_[item].y);
  }
  std::string path(const std::string& name) const { return folder_.pathOf(name); }

  // A session of the dialog over a blank image of the size (WxH) that
  // records its settings in record.txt and must end with OK.
  void runRecorded(const XvfbServer& server, const std::string& size, const std::string& actions) {
    DesktopRun run = RunDesktopSession(server.display(), folder_.path(),
                                       "render --size " + size + " --dialog --record " + ShellQuote(path("record.txt")) +
                                           " -o " + ShellQuote(path("out.png")),
                                       actions);
    ASSERT_EQ(run.status, 0) << run.log << "\nthe session:\n" << run.script;
  }

  // What a cancelled run leaves: no image written, no settings cached, the
  // memory-dot map written.
  void expectEndedAsCancel(const DesktopRun& run) {
    EXPECT_EQ(run.status, 1) << run.log << "\nthe session:\n" << run.script;
    EXPECT_FALSE(folder_.exists("out.png")) << "the image was written";
    EXPECT_FALSE(folder_.exists(std::string("prefs/") + kCachedSettingsFileName)) << "the settings were cached";
    EXPECT_TRUE(folder_.exists(std::string("prefs/") + kMemoryDotMapFileName)) << "the memory-dot map is missing";
  }

  ScratchFolder folder_;
  std::map<int, ItemSpot> centres_;
};

std::string click(const std::string& at) { return "xdotool mousemove --window $wid " + at + " click 1\n"; }

// Waits for a child window, keeps its properties in $dir/child-NAME.txt and
// closes it with a key, once it has the focus (the window manager gives it
// a moment after the window shows).
std::string recordAndClose(const std::string& title, const std::string& name, const std::string& closeKey) {
  return "c=$(window_named '^" + title + "$') || exit 90\n"
         "xprop -id $c WM_NAME WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _NET_WM_STATE > \"$dir/child-" + name + ".txt\"\n"
         "xdotool windowactivate --sync $c key " + closeKey + "\n"
         "gone $c\n";
}

// The chooser of Load, with the focus on its name field.
std::string openTheChooser(const std::string& load) {
  return click(load) +
         "chooser=$(window_named '^Kesmara: Open$') || exit 90\n"
         "xdotool mousemove --window $chooser 267 363 click 1\n";
}

struct ChildWindow {
  const char* name;
  const char* title;
};
constexpr ChildWindow kChildren[] = {{"info", "Quick info"},       {"about", "About Kesmara"},
                                     {"colours", "Colors"},        {"clouds", "Real satellite clouds"},
                                     {"alert", "Kesmara: Warning"}, {"chooser", "Kesmara: Open"}};

TEST_F(DesktopWindows, ChildWindowsAreModalDialogsOfTheMainWindowWhichFitsASmallScreen) {
  SKIP_WITHOUT_A_DISPLAY_SERVER();
  XvfbServer server("1366x768x24");
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  WindowManager manager(server.display());
  ASSERT_TRUE(manager.running()) << "openbox did not start: " << manager.messages();
  Panel panel(server.display(), 1366, 768);
  ASSERT_TRUE(panel.reserved()) << panel.problem();
  folder_.write("empty.q1q", "");
  std::string actions =
      "printf 'main = 0x%x\\n' $wid > \"$dir/main.txt\"\n"
      "xwininfo -id $wid >> \"$dir/main.txt\"\n"
      "xprop -id $wid WM_NAME _NET_FRAME_EXTENTS WM_NORMAL_HINTS >> \"$dir/main.txt\"\n"
      "xprop -root _NET_WORKAREA >> \"$dir/main.txt\"\n"
      "import -window root \"$dir/screen.png\"\n" +
      click(spot(116)) + recordAndClose("Quick info", "info", "Return") + click(spot(25)) +
      recordAndClose("About Kesmara", "about", "Return") + click(spot(7)) + recordAndClose("Colors", "colours", "Escape") +
      click(spot(17)) + recordAndClose("Real satellite clouds", "clouds", "Escape") +
      // An empty file is no preset: its alert opens over the main window.
      openTheChooser(spot(35)) + "xdotool type \"$dir/empty.q1q\"\nxdotool key Return\n" +
      recordAndClose("Kesmara: Warning", "alert", "Return") + "gone $chooser\n" +
      // The chooser again; a click on the main window leaves it in front.
      openTheChooser(spot(35)) +
      "xprop -id $chooser WM_NAME WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _NET_WM_STATE > \"$dir/child-chooser.txt\"\n"
      "xdotool mousemove --window $wid 100 100 click 1\n"
      "for i in $(seq 100); do\n"
      "  xprop -root _NET_ACTIVE_WINDOW | grep -q \"$(printf '0x%x' $chooser)\" && break; sleep 0.1\n"
      "done\n"
      "printf 'chooser = 0x%x\\n' $chooser > \"$dir/stacking.txt\"\n"
      "xprop -root _NET_CLIENT_LIST_STACKING _NET_ACTIVE_WINDOW >> \"$dir/stacking.txt\"\n"
      "import -window root \"$dir/chooser-front.png\"\n"
      "kill -TERM $pid\n";
  DesktopRun run = RunDesktopSession(server.display(), folder_.path(),
                                     "render --size 96x96 --dialog -o " + ShellQuote(path("out.png")), actions);
  expectEndedAsCancel(run);

  std::string geometry = folder_.read("main.txt");
  ASSERT_EQ(numbersAfter(geometry, "main").size(), 1u) << geometry << run.log;
  long main = numbersAfter(geometry, "main")[0];
  for (const ChildWindow& child : kChildren) {
    SCOPED_TRACE(child.name);
    std::string properties = folder_.read(std::string("child-") + child.name + ".txt");
    EXPECT_NE(properties.find(std::string("WM_NAME(STRING) = \"") + child.title + "\""), std::string::npos)
        << properties;
    EXPECT_EQ(numbersAfter(properties, "WM_TRANSIENT_FOR"), std::vector<long>{main}) << properties;
    EXPECT_NE(properties.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << properties;
    EXPECT_NE(properties.find("_NET_WM_STATE_MODAL"), std::string::npos) << properties;
  }
  // Front last: the chooser above the main window, and active.
  std::string stacking = folder_.read("stacking.txt");
  ASSERT_EQ(numbersAfter(stacking, "chooser").size(), 1u) << stacking;
  long chooser = numbersAfter(stacking, "chooser")[0];
  std::vector<long> order = numbersAfter(stacking, "_NET_CLIENT_LIST_STACKING");
  auto mainAt = std::find(order.begin(), order.end(), main), chooserAt = std::find(order.begin(), order.end(), chooser);
  ASSERT_NE(chooserAt, order.end()) << stacking;
  EXPECT_LT(mainAt, chooserAt) << stacking;
  EXPECT_EQ(numbersAfter(stacking, "_NET_ACTIVE_WINDOW"), std::vector<long>{chooser}) << stacking;

  // The main window with its frame lies in the work area above the panel,
  // no smaller than its minimum.
  std::vector<long> top = numbersAfter(geometry, "Absolute upper-left Y"), height = numbersAfter(geometry, "Height"),
                    width = numbersAfter(geometry, "Width");
  ASSERT_TRUE(top.size() == 1 && height.size() == 1 && width.size() == 1) << geometry;
  std::vector<long> frame = numbersAfter(geometry, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
  ASSERT_EQ(frame.size(), 4u) << geometry;
  EXPECT_GE(top[0] - frame[2], 0) << geometry;
  EXPECT_LE(top[0] + height[0] + frame[3], 768 - kPanelHeight) << geometry;
  EXPECT_EQ(width[0], 1040);
  EXPECT_GE(height[0], 672);
  EXPECT_NE(geometry.find("program specified minimum size: 1040 by 672"), std::string::npos) << geometry;
  KeepTestPicture(path("screen.png"), "desktop-small-screen.png");
  KeepTestPicture(path("chooser-front.png"), "desktop-chooser-front.png");
}

// Ctrl-C ends the run as SIGTERM does (above).
TEST_F(DesktopWindows, CtrlCWhileTheChooserIsUpEndsTheRunAsCancel) {
  SKIP_WITHOUT_A_DISPLAY_SERVER();
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  WindowManager manager(server.display());
  ASSERT_TRUE(manager.running()) << "openbox did not start: " << manager.messages();
  std::string actions = openTheChooser(spot(35)) + "kill -INT $pid\n";
  DesktopRun run = RunDesktopSession(server.display(), folder_.path(),
                                     "render --size 32x32 --dialog -o " + ShellQuote(path("out.png")), actions);
  expectEndedAsCancel(run);
}

// How wide the image shows along a row of the preview (x from left to
// right, window pixels): from its first to its last pixel that is not the
// preview well's light grey.
int imageExtent(const HostImage& picture, int y, int left, int right) {
  int first = -1, last = -1;
  for (int x = left; x < right && x < picture.width; ++x) {
    bool well = true;
    for (int c = 0; c < 3; ++c) well = well && std::abs(int(*picture.sampleAddress(x, y, c)) - 238) <= 12;
    if (well) continue;
    if (first < 0) first = x;
    last = x;
  }
  return first < 0 ? 0 : last - first + 1;
}

TEST_F(DesktopWindows, ShiftFirstClicksAndResizingWorkAsOnADesktop) {
  SKIP_WITHOUT_A_DISPLAY_SERVER();
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  WindowManager manager(server.display());
  ASSERT_TRUE(manager.running()) << "openbox did not start: " << manager.messages();
  std::string actions =
      "settled \"$dir/shown.ppm\"\n"
      // Dot 4 stored, then emptied by Shift-click; dot 5 stored.
      "xdotool mousemove --window $wid " + spot(125) + " click 1\n"
      "xdotool mousemove --window $wid " + spot(125) + " keydown shift click 1 keyup shift\n"
      "xdotool mousemove --window $wid " + spot(126) + " click 1\n"
      // Another program takes the focus; the first press on the dialog
      // drags the Size slider to its end.
      "xmessage -name other 'another program' & other=$!\n"
      "o=$(window_named '^other$') || exit 90\n"
      "xdotool windowactivate --sync $o\n"
      "xprop -root _NET_ACTIVE_WINDOW > \"$dir/active.txt\"\n"
      "printf 'other = 0x%x\\n' $o >> \"$dir/active.txt\"\n"
      "xdotool mousemove --window $wid " + spot(37) + " mousedown 1 mousemove --window $wid " + spot(37, 200) +
      " mouseup 1\n"
      "kill $other\n"
      "changed_from \"$dir/shown.ppm\"\n"
      "settled \"$dir/dragged.ppm\"\n"
      // At 100 % the 512-pixel image shows its middle; resized from outside,
      // the preview grows and shows it whole. Each picture is waited for
      // until it differs from the one before, then until it holds still.
      + click(spot(34)) + "changed_from \"$dir/dragged.ppm\"\n"
      "settled \"$dir/zoomed.ppm\"\n"
      "import -window $wid \"$dir/before.png\"\n"
      "xdotool windowsize $wid 1200 900\n"
      "changed_from \"$dir/zoomed.ppm\"\n"
      "settled \"$dir/resized.ppm\"\n"
      "import -window $wid \"$dir/after.png\"\n"
      "xdotool windowactivate --sync $wid key Return\n";
  ASSERT_NO_FATAL_FAILURE(runRecorded(server, "512x512", actions));
  std::string active = folder_.read("active.txt");
  EXPECT_EQ(numbersAfter(active, "_NET_ACTIVE_WINDOW"), numbersAfter(active, "other")) << "the press came unfocused";
  EXPECT_EQ(RecordedKeys(path("record.txt"))["0014"], " integer 100") << "the first press dragged Size to its end";

  std::optional<std::string> python = FindPython();
  ASSERT_TRUE(python) << "no python3";
  std::string flags = RunCommand(ShellQuote(*python) + " -c " +
                                 ShellQuote("import struct,sys; w=struct.unpack('>26i', open(sys.argv[1],'rb').read()); "
                                            "print(''.join(str(f) for f in w[1:]))") +
                                 " " + ShellQuote(path(std::string("prefs/") + kMemoryDotMapFileName)))
                          .value_or("(unreadable)");
  EXPECT_EQ(flags, "0000010000000000000000000\n") << "Shift-click emptied dot 4; dot 5 is kept";

  HostImage before, after;
  std::string error;
  ASSERT_TRUE(LoadImageFile(path("before.png"), &before, &error)) << error;
  ASSERT_TRUE(LoadImageFile(path("after.png"), &after, &error)) << error;
  EXPECT_EQ(after.width, 1200);
  EXPECT_EQ(after.height, 900);
  // The preview (at 16, 16) shows the image within 4 pixels of its edges:
  // 432 of its 512 columns in the 440-pixel view, all of them once the view
  // is 160 pixels wider.
  EXPECT_EQ(imageExtent(before, 16 + 220, 18, 16 + 440 - 2), 432);
  EXPECT_EQ(imageExtent(after, 16 + (440 + 184) / 2, 18, 16 + 600 - 2), 512);
  KeepTestPicture(path("before.png"), "desktop-before-resize.png");
  KeepTestPicture(path("after.png"), "desktop-after-resize.png");
}

// The About sheet holds the main window on the desktop: with About up, a
// click on Random beside it changes nothing and brings About back to the
// front; Return, then Escape (About opened again), close About alone; the
// next Return is the main window's OK. The run ends as OK does and records
// what a headless run with OK alone records.
TEST_F(DesktopWindows, TheAboutSheetHoldsTheMainWindowAndTakesTheKeys) {
  SKIP_WITHOUT_A_DISPLAY_SERVER();
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  WindowManager manager(server.display());
  ASSERT_TRUE(manager.running()) << "openbox did not start: " << manager.messages();
  auto aboutThenRandom = [&](const std::string& key, const std::string& name) {
    return click(spot(25)) +
           "about=$(window_named '^About Kesmara$') || exit 90\n" + click(spot(72)) +
           // The press on the main window brings About forward again.
           "active=''\n"
           "for i in $(seq 100); do\n"
           "  xprop -root _NET_ACTIVE_WINDOW | grep -q \"$(printf '0x%x' $about)\" && { active=yes; break; }; sleep 0.1\n"
           "done\n"
           "[ -n \"$active\" ] || give_up 'About did not come back to the front'\n"
           "import -window root \"$dir/" + name + ".png\"\n"
           "xdotool key " + key + "\n"
           "gone $about\n";
  };
  std::string actions = "settled \"$dir/shown.ppm\"\n" + aboutThenRandom("Return", "about-return") +
                        aboutThenRandom("Escape", "about-escape") +
                        "xdotool windowactivate --sync $wid key Return\n";
  ASSERT_NO_FATAL_FAILURE(runRecorded(server, "96x96", actions));
  folder_.write("ok.txt", "key return\n");
  ASSERT_TRUE(RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY KESMARA_PREFS_DIR=" + ShellQuote(path("plain-prefs")) +
                         " " + ShellQuote(KESMARA_PROGRAM) + " render --size 96x96 --dialog-script " +
                         ShellQuote(path("ok.txt")) + " --record " + ShellQuote(path("plain.txt")) + " -o " +
                         ShellQuote(path("plain.png")) + " >/dev/null 2>&1"));
  EXPECT_EQ(folder_.read("record.txt"), folder_.read("plain.txt")) << "the click beside About reached Random";
  KeepTestPicture(path("about-return.png"), "desktop-about-held.png");
}

// How many rows of a picture's column, from top to bottom, are the
// image's (not the preview well's light grey).
int imageColumnExtent(const HostImage& picture, int x, int top, int bottom) {
  int count = 0;
  for (int y = top; y < bottom && y < picture.height; ++y) {
    bool well = true;
    for (int c = 0; c < 3; ++c) well = well && std::abs(int(*picture.sampleAddress(x, y, c)) - 238) <= 12;
    count += !well;
  }
  return count;
}

// A 1000-pixel image fits the 440-pixel preview at 33 % (333 pixels
// shown). Resized to 1400 x 900 from outside, the preview (800 x 624)
// refits at 50 % (500 pixels); + zooms in to 100 % and - back out to 50 %.
TEST_F(DesktopWindows, AResizedWindowRefitsThePreviewAndEveryZoomStaysReachable) {
  SKIP_WITHOUT_A_DISPLAY_SERVER();
  XvfbServer server("1600x1200x24");
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  WindowManager manager(server.display());
  ASSERT_TRUE(manager.running()) << "openbox did not start: " << manager.messages();
  spot(25);
  auto moved = [&](int item) {  // the zoom buttons keep to the bottom: 184 pixels lower
    return "xdotool mousemove --window $wid " + std::to_string(centres_[item].x) + " " +
           std::to_string(centres_[item].y + 900 - 716) + " click 1\n";
  };
  std::string actions =
      "settled \"$dir/shown.ppm\"\n"
      "import -window $wid \"$dir/before.png\"\n"
      "xdotool windowsize $wid 1400 900\n"
      "changed_from \"$dir/shown.ppm\"\n"
      "settled \"$dir/resized.ppm\"\n"
      "import -window $wid \"$dir/resized.png\"\n" +
      moved(32) + "changed_from \"$dir/resized.ppm\"\nsettled \"$dir/zoomed.ppm\"\n" + moved(33) +
      "changed_from \"$dir/zoomed.ppm\"\nsettled \"$dir/back.ppm\"\n"
      "import -window $wid \"$dir/back.png\"\n"
      "xdotool windowactivate --sync $wid key Return\n";
  DesktopRun run = RunDesktopSession(server.display(), folder_.path(),
                                     "render --size 1000x1000 --dialog -o " + ShellQuote(path("out.png")), actions);
  ASSERT_EQ(run.status, 0) << run.log << "\nthe session:\n" << run.script;
  HostImage before, resized, back;
  std::string error;
  ASSERT_TRUE(LoadImageFile(path("before.png"), &before, &error)) << error;
  ASSERT_TRUE(LoadImageFile(path("resized.png"), &resized, &error)) << error;
  ASSERT_TRUE(LoadImageFile(path("back.png"), &back, &error)) << error;
  ASSERT_EQ(resized.width, 1400);
  ASSERT_EQ(resized.height, 900);
  EXPECT_EQ(imageExtent(before, 16 + 220, 18, 16 + 440 - 2), 333);
  EXPECT_EQ(imageColumnExtent(before, 16 + 220, 18, 16 + 440 - 2), 333);
  // The preview view is 800 x 624 at (16, 16) now.
  EXPECT_EQ(imageExtent(resized, 16 + 312, 18, 16 + 800 - 2), 500) << "the preview refitted";
  EXPECT_EQ(imageColumnExtent(resized, 16 + 400, 18, 16 + 624 - 2), 500);
  EXPECT_EQ(imageExtent(back, 16 + 312, 18, 16 + 800 - 2), 500) << "zooming out reached the fit again";
  KeepTestPicture(path("resized.png"), "desktop-refitted.png");
}

// The built-in chooser over a folder of 500 presets on the desktop: a
// click on its fourth row, then End, Page Up twice and Page Down select
// "p486.q1q" (the only one with Size 90); the thumb of the list's scroll
// bar stands near the bottom then and, dragged to the top, shows the
// first rows; Return opens the selection.
TEST_F(DesktopWindows, TheChooserPagesThroughALongListByKeysAndItsScrollBar) {
  SKIP_WITHOUT_A_DISPLAY_SERVER();
  if (!SettingsEncoderPython()) GTEST_SKIP() << "no python3 runs the settings encoder";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  WindowManager manager(server.display());
  ASSERT_TRUE(manager.running()) << "openbox did not start: " << manager.messages();
  ASSERT_TRUE(std::filesystem::create_directories(path("many")));
  for (int i = 0; i < 500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "many/p%03d.q1q", i);
    if (i != 486) folder_.write(name, "");
  }
  ASSERT_EQ(EncodeSettingsFile("--set planetSize=90", path("many/p486.q1q")), std::nullopt);
  // The list lies at (16, 58) of the chooser, 282 high, its scroll bar's
  // middle at x 456; the thumb, 24 high, runs from y 59 to y 339.
  std::string actions =
      "thumb() { [ \"$(import -window $chooser png:- | convert - -crop 1x1+456+$1 -format '%[fx:int(255*intensity)]' "
      "info:)\" -lt 190 ]; }\n"
      "thumb_at() {\n"
      "  for i in $(seq 600); do thumb $1 && ! thumb $2 && return 0; sleep 0.2; done\n"
      "  give_up \"the thumb did not come to $1\"\n"
      "}\n" +
      openTheChooser(spot(35)) + "xdotool type \"$dir/many\"\nxdotool key Return\n"
      "thumb_at 70 200\n"
      "xdotool mousemove --window $chooser 100 128 click 1 key End Prior Prior Next\n"
      "thumb_at 320 70\n"
      "import -window $chooser \"$dir/keys.png\"\n"
      "xdotool mousemove --window $chooser 456 320 mousedown 1 mousemove --window $chooser 456 200 "
      "mousemove --window $chooser 456 30 mouseup 1\n"
      "thumb_at 70 320\n"
      "import -window $chooser \"$dir/dragged.png\"\n"
      "xdotool key Return\n"
      "gone $chooser\n"
      "xdotool windowactivate --sync $wid key Return\n";
  ASSERT_NO_FATAL_FAILURE(runRecorded(server, "32x32", actions));
  EXPECT_EQ(RecordedKeys(path("record.txt"))["0014"], " integer 90") << "p486.q1q was opened";
  KeepTestPicture(path("keys.png"), "desktop-chooser-keys.png");
  KeepTestPicture(path("dragged.png"), "desktop-chooser-dragged.png");
}

// The hand on the desktop: hand_to X Y glides the pointer to a point of the
// screen in three moves and lets it rest there; click_in WINDOW X Y clicks
// a point of a window's content so; close_box WINDOW clicks the close
// button at the right end of the window manager's title bar over it.
constexpr char kHand[] =
    "hand_to() {\n"
    "  eval \"$(xdotool getmouselocation --shell)\"\n"
    "  for i in 1 2 3; do xdotool mousemove $((X + ($1 - X) * i / 3)) $((Y + ($2 - Y) * i / 3)); sleep 0.05; done\n"
    "  sleep 0.3\n"
    "}\n"
    "place() { xwininfo -id $1 | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} "
    "/Width/{w=$2} END{print x, y, w}'; }\n"
    "click_in() { set -- $(place $1) $2 $3; hand_to $(($1 + $4)) $(($2 + $5)); xdotool click 1; }\n"
    "close_box() {\n"
    "  local top=$(xprop -id $1 _NET_FRAME_EXTENTS | awk -F', ' '{print $3}')\n"
    "  set -- $(place $1); hand_to $(($1 + $3 - 11)) $(($2 - top / 2)); xdotool click 1\n"
    "}\n";

// A PSD export from the PSD button into the folder "layers", under the name
// given; its progress window is $progress once it shows.
std::string exportThePsd(const std::string& psdButton, const std::string& name) {
  return std::string("set -- ") + psdButton + "\nclick_in $wid $1 $2\n"
         "chooser=$(window_named '^Kesmara: Save Layered PSD$') || exit 90\n"
         "click_in $chooser 267 363\n"
         "xdotool type \"$dir/layers/" + name + "\"\nxdotool key Return\n"
         "gone $chooser\n"
         "progress=$(window_named '^Kesmara: Progress$') || exit 90\n";
}

// The close buttons of the window manager during a PSD export of a large
// image (many seconds): the progress window's close button cancels the
// export as its Cancel does and the dialog stays; the main window's close
// button cancels the export too and then closes the dialog as Cancel does.
// Neither export leaves a file in the folder, nor a temporary.
TEST_F(DesktopWindows, TheCloseButtonsDuringAnExportCancelIt) {
  SKIP_WITHOUT_A_DISPLAY_SERVER();
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  WindowManager manager(server.display());
  ASSERT_TRUE(manager.running()) << "openbox did not start: " << manager.messages();
  ASSERT_TRUE(std::filesystem::create_directories(path("layers")));
  std::string psdButton = spot(kPsdButton);
  std::string actions = std::string(kHand) + "settled \"$dir/shown.ppm\"\n" + exportThePsd(psdButton, "first.psd") +
                        // Drawn: its text, bar and button show (more than a
                        // few colours).
                        "for i in $(seq 600); do\n"
                        "  [ \"$(import -window $progress png:- | convert - -format %k info:)\" -gt 8 ] && break; sleep 0.1\n"
                        "done\n"
                        "import -window root \"$dir/progress.png\"\n"
                        "close_box $progress\n"
                        "gone $progress\n"
                        "xwininfo -id $wid | grep -q IsViewable || give_up 'the dialog went with its progress window'\n" +
                        exportThePsd(psdButton, "second.psd") + "close_box $wid\n";
  DesktopRun run = RunDesktopSession(server.display(), folder_.path(),
                                     "render --size 1536x1536 --dialog -o " + ShellQuote(path("out.png")), actions);
  expectEndedAsCancel(run);
  EXPECT_EQ(FolderEntries(path("layers")), std::vector<std::string>{}) << "an export left a file";
  KeepTestPicture(path("progress.png"), "desktop-export-progress.png");
}

// The keys of the number boxes on the desktop: in Thickness (item 79),
// Control-A after "90" selects it, so "42" replaces it; Shift-Tab moves back
// to the box before it (setting 0025), which takes "33"; Tab twice moves on
// past Thickness to Brightness (0019), which takes "11".
TEST_F(DesktopWindows, ControlASelectsANumberAndShiftTabMovesBack) {
  SKIP_WITHOUT_A_DISPLAY_SERVER();
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  WindowManager manager(server.display());
  ASSERT_TRUE(manager.running()) << "openbox did not start: " << manager.messages();
  std::string actions = std::string(kHand) + "settled \"$dir/shown.ppm\"\n"
                        "set -- " + spot(79) + "\nclick_in $wid $1 $2\n"
                        // A point inside the box, left of its text, is white
                        // unless the box's text is selected (tinted).
                        "selected() {\n"
                        "  for i in $(seq 600); do\n"
                        "    red=$(import -window $wid png:- | convert - -crop 1x1+$(($1 - 15))+$(($2 - 7)) "
                        "-format '%[fx:int(255*r)]' info:)\n"
                        "    [ \"$red\" -lt 240 ] && [ $3 = yes ] && return 0\n"
                        "    [ \"$red\" -ge 240 ] && [ $3 = no ] && return 0\n"
                        "    sleep 0.1\n"
                        "  done\n"
                        "  give_up \"Thickness's text did not become selected=$3\"\n"
                        "}\n"
                        "xdotool type 90\nselected $1 $2 no\nxdotool key ctrl+a\nselected $1 $2 yes\n"
                        "import -window $wid \"$dir/selected.png\"\n"
                        "xdotool type 42\nxdotool key shift+Tab\nxdotool type 33\n"
                        "xdotool key Tab Tab\nxdotool type 11\nxdotool key Return\n";
  ASSERT_NO_FATAL_FAILURE(runRecorded(server, "96x96", actions));
  auto recorded = RecordedKeys(path("record.txt"));
  EXPECT_EQ(recorded["0010"], " integer 42") << "Thickness";
  EXPECT_EQ(recorded["0025"], " integer 33") << "the box before Thickness";
  EXPECT_EQ(recorded["0019"], " integer 11") << "Brightness";
  KeepTestPicture(path("selected.png"), "desktop-number-selected.png");
}

}  // namespace

// The built-in chooser's save over an existing file, with no session bus
// (so no portal): it asks before it replaces a file, Cancel keeps the file
// byte for byte and the chooser up, Replace writes over it; letters typed
// after a click on the list name the file.
namespace {

class ChooserReplaceScreen : public ToolboxTest {};

// Where the save chooser's parts lie in its window (the nib's frames, the
// list moved up by the message line a save leaves out): its name field,
// OK, and the list's second row (rows 20 high from y 36).
constexpr char kSaveNameField[] = "200 363", kSaveChooserOk[] = "424 412", kSaveSecondRow[] = "100 66";
constexpr char kUsersOwnBytes[] = "the user's own bytes\n";

// Opens the save chooser from the main window ($chooser).
std::string openSaveChooser() {
  WindowSpot save = MainWindowItemCentre(kSave);
  return "xdotool mousemove --window $wid " + std::to_string(save.x) + " " + std::to_string(save.y) +
         " click 1\nchooser=$(window_named '^Kesmara: Save Settings File$') || exit 90\n";
}

// Waits for the question ($question); its picture goes to $dir/PICTURE.
std::string replaceQuestion(const std::string& picture) {
  return "question=$(window_named '^Kesmara: Warning$') || exit 90\n"
         "import -window $question \"png:$dir/" + picture + "\"\n";
}

// Answers the question with a key: Escape cancels, Return replaces.
std::string answerQuestion(const std::string& key) { return "xdotool key " + key + "\ngone $question\n"; }

// Gives up unless the file still holds the old bytes.
std::string keptByteForByte(const std::string& name) {
  return "cmp -s \"$dir/presets/" + name + "\" \"$dir/old\" || give_up '" + name + " changed'\n";
}

std::string clickInChooser(const char* spot) { return "xdotool mousemove --window $chooser " + std::string(spot) + " click 1\n"; }

TEST_F(ChooserReplaceScreen, ASaveOverAFileAsksAndCancelKeepsIt) {
  SKIP_WITHOUT_A_DISPLAY_SERVER();
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  WindowManager manager(server.display());
  ASSERT_TRUE(manager.running()) << "openbox did not start: " << manager.messages();
  // No session bus: the chooser is the program's own.
  ScratchFolder folder;
  ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr), noRuntimeBus("XDG_RUNTIME_DIR", folder.path().c_str());
  std::filesystem::create_directories(folder.pathOf("presets"));
  std::filesystem::create_directories(folder.pathOf("prefs"));
  for (const char* name : {"old", "presets/Kesmara settings.q1q", "presets/moon.q1q"})
    std::ofstream(folder.pathOf(name)) << kUsersOwnBytes;
  std::ofstream(folder.pathOf("prefs/Kesmara chooser folder")) << folder.pathOf("presets");
  WindowSpot ok = MainWindowItemCentre(kOk);
  std::string actions =
      // Return over the proposed name, which is taken: asked; Cancel keeps
      // the file and the chooser; Return again, then Replace.
      openSaveChooser() + clickInChooser(kSaveNameField) + "xdotool key Return\n" + replaceQuestion("question.png") + answerQuestion("Escape") +
      keptByteForByte("Kesmara settings.q1q") + "import -window $chooser \"png:$dir/kept.png\"\n" + clickInChooser(kSaveNameField) +
      "xdotool key Return\n" + replaceQuestion("again.png") + answerQuestion("Return") + "gone $chooser\n" +
      // moon.q1q clicked, then OK: asked; Cancel keeps it; OK, Replace.
      openSaveChooser() + clickInChooser(kSaveSecondRow) + clickInChooser(kSaveChooserOk) + replaceQuestion("moon.png") + answerQuestion("Escape") + keptByteForByte("moon.q1q") +
      clickInChooser(kSaveChooserOk) + replaceQuestion("moon-again.png") + answerQuestion("Return") + "gone $chooser\n" +
      // moon.q1q clicked, then letters typed: they name a new file.
      openSaveChooser() + clickInChooser(kSaveSecondRow) + "xdotool type --delay 20 sun.q1q\nxdotool key Return\ngone $chooser\n" +
      "xdotool mousemove --window $wid " + std::to_string(ok.x) + " " + std::to_string(ok.y) + " click 1\n";
  DesktopRun run = RunDesktopSession(server.display(), folder.path(),
                                     "render --size 32x32 --dialog -o " + ShellQuote(folder.pathOf("out.png")) +
                                         " 2>" + ShellQuote(folder.pathOf("err")),
                                     actions);
  ASSERT_EQ(run.status, 0) << run.log << "\nthe session:\n" << run.script << FileText(folder.pathOf("err"));
  for (const char* name : {"Kesmara settings.q1q", "moon.q1q"})
    EXPECT_NE(FileText(folder.pathOf(std::string("presets/") + name)), kUsersOwnBytes) << name << " was replaced";
  EXPECT_TRUE(folder.exists("presets/sun.q1q")) << "the typed name was saved";
  for (const char* picture : {"question.png", "kept.png", "moon.png"})
    KeepTestPicture(folder.pathOf(picture), std::string("chooser-replace-screen-") + picture);
}

}  // namespace
