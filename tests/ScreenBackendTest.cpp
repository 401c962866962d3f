// The screen back end under a private X display: the main window opens as a
// real window, and a click sent from outside with xdotool, at the place the
// toolkit reports for a control, reaches that control.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/cf/CFBundle.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/SdlBackend.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/Python.h"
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

ClickResult clickTheCheckBox(const std::string& display) {
  std::string error;
  if (!ToolboxUseScreen(&error)) return noScreen;
  WindowRef window = openMainWindow();
  if (!window) return noScreen;
  ShowWindow(window);
  std::string mapped = "DISPLAY=" + display + " timeout 10 xdotool search --sync --onlyvisible --name '^Kesmara$'";
  if (!RunCommand(mapped + " >/dev/null")) return neverMapped;
  ControlRef box = Item(window, kLightFromBehind);
  int x = 0, y = 0;
  if (!screenPointOf(window, box, &x, &y)) return noPosition;
  ClickWatch watch{window, "DISPLAY=" + display + " xdotool mousemove " + std::to_string(x) + " " +
                               std::to_string(y) + " click 1"};
  EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
  InstallEventHandler(GetWindowEventTarget(window), recordCommand, 1, &process, &watch, nullptr);
  EventLoopTimerRef clickTimer = nullptr, giveUpTimer = nullptr;
  InstallEventLoopTimer(GetMainEventLoop(), kClickAfter, 0, sendClick, &watch, &clickTimer);
  InstallEventLoopTimer(GetMainEventLoop(), kGiveUpAfter, 0, giveUp, &watch, &giveUpTimer);
  RunAppModalLoopForWindow(window);
  if (watch.timedOut) return noCommand;
  if (watch.command != NumericCommandOfItem(kLightFromBehind)) return wrongCommand;
  return GetControlValue(box) == 1 ? clicked : notTicked;
}

// The screen part runs in a child process that leaves by _exit: the display
// libraries keep a few blocks for the life of a process (SDL2's D-Bus
// connection), which the sanitizer build's leak check would count.
TEST(ScreenBackend, AClickFromTheDesktopReachesTheControlItHits) {
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing))
    GTEST_SKIP() << missing << " is not installed (tools/install-deps installs xvfb and xdotool)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("DISPLAY", server.display().c_str(), 1);
    _exit(clickTheCheckBox(server.display()));
  }
  int status = 0;
  waitpid(child, &status, 0);
  int result = WIFEXITED(status) && WEXITSTATUS(status) < crashed ? WEXITSTATUS(status) : crashed;
  EXPECT_EQ(result, clicked) << kResultText[result];
}

}  // namespace
