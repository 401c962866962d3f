// A display named in the environment that cannot be used: no server answers
// at that number, or the SDL2 library cannot be loaded. The dialog says why
// on standard error and runs as without a display: it ends at once, as
// after OK, and the render is written, rather than wait for a user who
// sees no window. And a display that stops answering (SIGTERM then ends the
// run) or dies under the dialog, also while a drag out of the dialog is
// held: the run ends as Cancel ends it, writing the memory-dot map.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/BusSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/DialogOnDisplay.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolboxTestSupport.h"
#include "tests/support/XvfbServer.h"

namespace {

// Whether a server listens at the X display number, on its socket file or
// its abstract socket (both named /tmp/.X11-unix/X<n>).
bool displayListening(int number) {
  std::ifstream sockets("/proc/net/unix");
  std::string line, name = "/tmp/.X11-unix/X" + std::to_string(number);
  while (std::getline(sockets, line))
    if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) return true;
  return false;
}

// A display number no server listens at, far above those the tests' own
// servers take.
std::string deadDisplay() {
  int number = 40000 + int(getpid() % 10000);
  while (displayListening(number)) ++number;
  return ":" + std::to_string(number);
}

TEST(DeadDisplay, TheDialogSaysWhyAndEndsAsWithoutADisplay) {
  struct Case {
    std::string what;
    std::vector<std::string> settings;
    std::string reason;
  };
  std::string display = deadDisplay();
  const Case cases[] = {
      {"no server at the display", {}, "the desktop's display cannot be opened (DISPLAY=" + display + ")"},
      {"no SDL2 library",
       {"LD_PRELOAD=" + std::string(KESMARA_HIDE_LIBRARIES), "KESMARA_HIDDEN_LIBRARIES=libSDL2-2.0.so.0"},
       "the SDL2 library cannot be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    // The display libraries keep a few blocks for the life of the process,
    // which the sanitizer build's leak check would count (as on a screen).
    std::vector<std::string> settings = {"DISPLAY=" + display, "WAYLAND_DISPLAY=",
                                         "ASAN_OPTIONS=" + AsanOptionsWith("detect_leaks=0:verify_asan_link_order=0"),
                                         "KESMARA_PREFS_DIR=" + folder.pathOf("prefs")};
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    pid_t pid = StartKesmara({"render", "--size", "32x32", "--dialog", "-o", folder.pathOf("out.png")}, settings,
                             folder.pathOf("messages.txt"));
    ASSERT_GT(pid, 0);
    // A bound against the fault this guards: a dialog nobody sees waits for ever.
    int status = WaitForKesmara(pid, 120);
    std::string messages = folder.read("messages.txt");
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "it waited for a dialog nobody sees\n" << messages;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "ended as after OK\n" << messages;
    EXPECT_NE(messages.find("Kesmara: no display for the dialog: " + c.reason), std::string::npos) << messages;
    EXPECT_TRUE(folder.exists("out.png")) << messages;
  }
}

// How the display ends under the dialog: it stops answering (SIGSTOP) and
// SIGTERM comes, or it dies (SIGKILL); or it lives on (signal 0) and a quit
// signal comes.
struct DisplayEnd {
  const char* what;
  int displaySignal;
  int quitSignal;  // 0: none
};
const DisplayEnd kDisplayEnds[] = {{"a stopped display, then SIGTERM", SIGSTOP, SIGTERM},
                                   {"a killed display", SIGKILL, 0}};

// The dialog runs on a display of its own with dot 2 kept in the map; once
// its window is on the screen the hand does what the shell lines say
// ($wid: the window; exit 0 once done), and the display ends as said. The
// program ends within the bound as a cancelled run, with the map written,
// says the display was lost when it was, and ends once (no second exit
// through the X library, no sanitizer report).
void expectTheRunEndsAsCancelWithTheMapWritten(const DisplayEnd& end, const std::string& hand) {
  SCOPED_TRACE(end.what);
  ScratchFolder folder;
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "no Xvfb could start";
  pid_t pid = StartKesmara({"render", "--size", "32x32", "--dialog", "-o", folder.pathOf("out.png")},
                           DialogRunSettings(server.display(), folder), folder.pathOf("messages.txt"));
  ASSERT_GT(pid, 0);
  bool done = RunCommand(WaitForTheDialogLines(server.display()) + hand + " >/dev/null").has_value();
  if (!done) KillKesmara(pid);
  ASSERT_TRUE(done) << "the dialog never came on the screen, or the hand could not do its part\n"
                    << folder.read("messages.txt");
  ASSERT_TRUE(end.displaySignal == 0 || server.signal(end.displaySignal));
  if (end.quitSignal != 0) ::kill(pid, end.quitSignal);
  std::string messages = ExpectTheRunEndsAsCancelWithTheMapWritten(pid, folder);
  EXPECT_EQ(messages.find("the connection to the display was lost") != std::string::npos, end.displaySignal != 0)
      << messages;
}

TEST(DeadDisplay, ADisplayThatStopsOrDiesEndsTheRunAsCancelWithTheMapWritten) {
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing)) GTEST_SKIP() << missing << " is not installed (tools/install-deps installs it)";
  for (const DisplayEnd& end : kDisplayEnds) expectTheRunEndsAsCancelWithTheMapWritten(end, "");
}

// The drag out of the dialog's PSD button on its own connection to the
// display, held by a hand that glides out of the window below it and rests
// there (the drag image at the pointer over the bare screen): the display
// stops or dies under the held drag, or SIGTERM or SIGHUP comes while it
// lives, and the run ends as above.
class DeadDisplayDragOut : public ToolboxTest {};

TEST_F(DeadDisplayDragOut, ADisplayThatStopsOrDiesUnderAHeldDragOutEndsTheRunAsCancelWithTheMapWritten) {
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing)) GTEST_SKIP() << missing << " is not installed (tools/install-deps installs it)";
  if (!RunCommand("command -v xwininfo >/dev/null")) GTEST_SKIP() << "xwininfo is not installed (tools/install-deps installs it)";
  WindowSpot from = MainWindowItemCentre(kPsdButton);
  ASSERT_GT(from.x, 0) << "the dialog's nib cannot be read";
  auto at = [](int x, int y) { return "xdotool mousemove --window $wid " + std::to_string(x) + " " + std::to_string(y) + "\n"; };
  // The press goes where the screen back end saw the last move inside its
  // window: a move beside the button first. Then the hand goes from where
  // it is to the middle of the bare screen below the window in four moves,
  // and rests there until the drag image has come to the pointer.
  std::string hand =
      at(from.x + 1, from.y + 1) + at(from.x, from.y) + "xdotool mousedown 1\n" + at(from.x + 6, from.y + 6) +
      at(from.x + 40, from.y + 40) +
      "eval $(xdotool getmouselocation --shell); px=$X; py=$Y\n"
      "eval $(xdotool getwindowgeometry --shell $wid)\n"
      "tx=$((X + WIDTH / 2)); ty=$((Y + HEIGHT + (1024 - Y - HEIGHT) / 2))\n"
      "for i in 1 2 3 4; do\n"
      "  xdotool mousemove $((px + (tx - px) * i / 4)) $((py + (ty - py) * i / 4)); sleep 0.05\n"
      "done\n"
      "for i in $(seq 600); do\n"
      "  xwininfo -root -children | grep -q \" 48x48+$((tx - 24))+$((ty - 24)) \" && exit 0; sleep 0.1\n"
      "done\n"
      "exit 1\n";
  for (const DisplayEnd& end : kDisplayEnds) expectTheRunEndsAsCancelWithTheMapWritten(end, hand);
  // A closed terminal or a dropped remote session (SIGHUP) as a logout.
  const DisplayEnd liveDisplayQuits[] = {{"a live display, SIGTERM", 0, SIGTERM}, {"a live display, SIGHUP", 0, SIGHUP}};
  for (const DisplayEnd& end : liveDisplayQuits) expectTheRunEndsAsCancelWithTheMapWritten(end, hand);
}

}  // namespace
