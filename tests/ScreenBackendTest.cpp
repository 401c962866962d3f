// The screen back end under a private X display: the main window opens as a
// real window, and a click sent from outside with xdotool, at the place the
// toolkit reports for a control, reaches that control; a file dropped from
// another program over the desktop's drag protocol (tests/tools/xdnd_source.py)
// reaches the window's receive handler.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/cf/CFBundle.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/files/FileManager.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DesktopWindowHandle.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/SdlBackend.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolboxTestSupport.h"
#include "tests/support/XvfbServer.h"

namespace {

constexpr int kLightFromBehind = 52;  // a check box of the main window
constexpr EventTimerInterval kGiveUpAfter = 20;

constexpr EventTimerInterval kClickAfter = 0.5;

struct ClickWatch {
  WindowRef window;
  std::string click;  // the xdotool command line
  UInt32 command = 0;
  bool timedOut = false;
};

OSStatus recordCommand(EventHandlerCallRef, EventRef event, void* userData) {
  auto* watch = static_cast<ClickWatch*>(userData);
  HICommandExtended command{};
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
  watch->command = command.commandID;
  QuitAppModalLoopForWindow(watch->window);
  return eventNotHandledErr;
}

// Sends the click from outside once the loop has run a moment, so that the
// screen window has taken its map and expose events first.
void sendClick(EventLoopTimerRef, void* userData) {
  auto* watch = static_cast<ClickWatch*>(userData);
  if (std::system((watch->click + " &").c_str()) != 0) QuitAppModalLoopForWindow(watch->window);
}

void giveUp(EventLoopTimerRef, void* userData) {
  auto* watch = static_cast<ClickWatch*>(userData);
  watch->timedOut = true;
  QuitAppModalLoopForWindow(watch->window);
}

WindowRef openMainWindow() {
  setenv("KESMARA_BUNDLE_DIR", BundleFolderOfModule(KESMARA_PLUGIN_MODULE).c_str(), 1);
  IBNibRef nib = nullptr;
  WindowRef window = nullptr;
  EXPECT_EQ(CreateNibReferenceWithCFBundle(CFBundleGetMainPluginBundle(), CFSTR("kesma"), &nib), noErr);
  EXPECT_EQ(CreateWindowFromNib(nib, CFSTR("xparams"), &window), noErr);
  DisposeNibReference(nib);
  return window;
}

// Where the centre of a control is on the X screen.
bool screenPointOf(WindowRef window, ControlRef control, int* x, int* y) {
  int left = 0, top = 0;
  if (!SdlWindowPosition(window, &left, &top)) return false;
  HIRect frame{};
  HIViewGetFrame(control, &frame);
  HIPoint centre{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
  HIViewConvertPoint(&centre, HIViewGetSuperview(control), nullptr);
  *x = left + int(centre.x);
  *y = top + int(centre.y);
  return true;
}

// What became of the click; the code a child process ends with.
enum ClickResult { clicked = 0, noScreen, neverMapped, noPosition, noCommand, wrongCommand, notTicked, crashed };
const char* const kResultText[] = {"the click reached the check box",
                                   "the screen back end could not open the display",
                                   "the window never appeared on the display",
                                   "the toolkit does not know where its window is",
                                   "no command arrived within the time allowed after the click",
                                   "a command other than the check box's arrived",
                                   "the check box was not ticked",
                                   "the child process did not end normally"};

// Runs the window's modal loop with a timer that acts once the screen
// window has settled and one that gives up; both go with the loop.
void runWithTimers(WindowRef window, EventLoopTimerUPP act, EventLoopTimerUPP giveUp, void* watch) {
  EventLoopTimerRef actTimer = nullptr, giveUpTimer = nullptr;
  InstallEventLoopTimer(GetMainEventLoop(), kClickAfter, 0, act, watch, &actTimer);
  InstallEventLoopTimer(GetMainEventLoop(), kGiveUpAfter, 0, giveUp, watch, &giveUpTimer);
  RunAppModalLoopForWindow(window);
  RemoveEventLoopTimer(actTimer);
  RemoveEventLoopTimer(giveUpTimer);
}

// The click on the main window, shown and mapped.
ClickResult clickTheCheckBox(const std::string& display, WindowRef window) {
  ControlRef box = Item(window, kLightFromBehind);
  int x = 0, y = 0;
  if (!screenPointOf(window, box, &x, &y)) return noPosition;
  ClickWatch watch{window, "DISPLAY=" + display + " xdotool mousemove " + std::to_string(x) + " " +
                               std::to_string(y) + " click 1"};
  EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
  EventHandlerRef handler = nullptr;
  InstallEventHandler(GetWindowEventTarget(window), recordCommand, 1, &process, &watch, &handler);
  runWithTimers(window, sendClick, giveUp, &watch);
  RemoveEventHandler(handler);
  if (watch.timedOut) return noCommand;
  if (watch.command != NumericCommandOfItem(kLightFromBehind)) return wrongCommand;
  return GetControlValue(box) == 1 ? clicked : notTicked;
}

struct DropWatch {
  WindowRef window;
  std::string source;   // the command that drags the file onto the window
  std::string dropped;  // the file the window's receive handler was given
  bool timedOut = false;
};

OSErr recordDrop(WindowRef, void* refCon, DragRef drag) {
  auto* watch = static_cast<DropWatch*>(refCon);
  HFSFlavor flavor{};
  Size size = sizeof flavor;
  FSRef ref{};
  if (GetFlavorData(drag, 1, flavorTypeHFS, &flavor, &size, 0) == noErr && FSpMakeFSRef(&flavor.fileSpec, &ref) == noErr)
    watch->dropped = ref.path;
  QuitAppModalLoopForWindow(watch->window);
  return noErr;
}

// Another program drags the file onto the window, while the loop runs to
// answer it.
void pushDrop(EventLoopTimerRef, void* userData) {
  auto* watch = static_cast<DropWatch*>(userData);
  if (!RunCommand(watch->source + " >/dev/null 2>&1 &")) QuitAppModalLoopForWindow(watch->window);
}

void giveUpDrop(EventLoopTimerRef, void* userData) {
  auto* watch = static_cast<DropWatch*>(userData);
  watch->timedOut = true;
  QuitAppModalLoopForWindow(watch->window);
}

enum DropResult { dropReceived = 0, dropNoScreen, dropNeverMapped, dropNoPosition, noDrop, wrongFile, dropCrashed };
const char* const kDropResultText[] = {"the dropped file reached the window",
                                       "the screen back end could not open the display",
                                       "the window never appeared on the display",
                                       "the mouse could not be put over the window (or no python3 imports Xlib)",
                                       "no drop arrived within the time allowed",
                                       "the window was given another file",
                                       "the child process did not end normally"};

// The drop on the main window, shown and mapped.
DropResult dropAFile(const std::string& display, WindowRef window, const std::string& path) {
  int x = 0, y = 0;
  auto python = FindPython("Xlib");
  if (!python || !screenPointOf(window, Item(window, 18), &x, &y) ||
      !RunCommand("DISPLAY=" + display + " xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)))
    return dropNoPosition;
  std::string source = "DISPLAY=" + display + " " + ShellQuote(*python) + " " +
                       ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/xdnd_source.py") + " " + ShellQuote(path) + " " +
                       std::to_string(DesktopX11Window(window)) + " " + std::to_string(x) + " " + std::to_string(y);
  DropWatch watch{window, source, "", false};
  InstallReceiveHandler(recordDrop, window, &watch);
  runWithTimers(window, pushDrop, giveUpDrop, &watch);
  RemoveReceiveHandler(recordDrop, window);
  if (watch.timedOut) return noDrop;
  return watch.dropped == std::filesystem::canonical(path).string() ? dropReceived : wrongFile;
}

// One screen session (a display and a window take seconds to come up): the
// click, then the drop. The answer holds both results, the click's in the
// low three bits.
int clickAndDrop(const std::string& display, const std::string& path) {
  std::string error;
  if (!ToolboxUseScreen(&error)) return noScreen | dropNoScreen << 3;
  WindowRef window = openMainWindow();
  if (!window) return noScreen | dropNoScreen << 3;
  ShowWindow(window);
  if (!WindowShowsWithin(display, "^Kesmara$", 10)) return neverMapped | dropNeverMapped << 3;
  int click = clickTheCheckBox(display, window);
  return click | dropAFile(display, window, path) << 3;
}

// The screen part runs once, in a child process that leaves by _exit: the
// display libraries keep a few blocks for the life of a process (SDL2's
// D-Bus connection), which the sanitizer build's leak check would count.
class ScreenBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    results_ = {crashed, dropCrashed};
    std::string missing;
    if (!XvfbServer::ToolsPresent(&missing)) {
      skip_ = missing + " is not installed (tools/install-deps installs xvfb and xdotool)";
      return;
    }
    ScratchFolder folder;
    folder.write("dropped.q1q", "1234");
    XvfbServer server;
    if (server.display().empty()) {
      results_ = {noScreen, dropNoScreen};
      return;
    }
    pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
      setenv("DISPLAY", server.display().c_str(), 1);
      _exit(clickAndDrop(server.display(), folder.pathOf("dropped.q1q")));
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return;
    int click = WEXITSTATUS(status) & 7, drop = WEXITSTATUS(status) >> 3;
    results_ = {click < crashed ? click : crashed, drop < dropCrashed ? drop : dropCrashed};
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
  }

  static inline std::pair<int, int> results_;  // the click's and the drop's
  static inline std::string skip_;
};

TEST_F(ScreenBackend, AClickFromTheDesktopReachesTheControlItHits) {
  EXPECT_EQ(results_.first, clicked) << kResultText[results_.first];
}

TEST_F(ScreenBackend, AFileDroppedFromTheDesktopReachesTheWindow) {
  EXPECT_EQ(results_.second, dropReceived) << kDropResultText[results_.second];
}

}  // namespace
