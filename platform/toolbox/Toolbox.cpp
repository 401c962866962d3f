/*
 * Holds the toolkit's single back end, the theme cursor and the screenshot path, all as state
 * shared by the functions below. The back end is made on first use from the environment, or put in
 * place earlier by a host or test; either way it is installed by one function that also tells it
 * of the windows already visible. Drawing and cursor changes reach it only while it exists, and a
 * reset returns this state to its start.
 */
#include "platform/toolbox/Toolbox.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/cf/MacRoman.h"
#include "platform/quickdraw/QDPorts.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/HeadlessBackend.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/SdlBackend.h"
#include "platform/toolbox/Theme.h"
#include "platform/toolbox/WindowDrawing.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"
#include "platform/toolbox/TerminalText.h"

namespace {

std::unique_ptr<InputBackend> backend;
ThemeCursor cursor = kThemeArrowCursor;
std::string screenshotPath;
bool environmentRead = false;

// A variable set to nothing counts as unset.
const char* environment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

void readEnvironment() {
  environmentRead = true;
  if (const char* shot = environment("KESMARA_DIALOG_SCREENSHOT")) screenshotPath = shot;
}

// The back end the environment asks for; a bad script, or a display that
// cannot be opened, is reported and gives no input. After a quit request
// the display is not opened: the dialog ends at once.
std::unique_ptr<InputBackend> backendFromEnvironment() {
  std::string error;
  if (const char* script = environment("KESMARA_DIALOG_SCRIPT")) {
    std::ifstream file(script);
    std::stringstream text;
    text << file.rdbuf();
    auto made = file ? MakeHeadlessBackend(text.str(), &error) : nullptr;
    // Replaces the empty message left when the file could not be read; a script that was read but
    // refused keeps the message of its parser.
    if (!file) error = std::string("cannot read the dialog script ") + script;
    if (made) return made;
    std::fprintf(stderr, "Kesmara: %s\n", PrintableText(error).c_str());
    return MakeHeadlessBackend("", &error);
  }
  if (!ToolboxQuitRequested() && (environment("DISPLAY") || environment("WAYLAND_DISPLAY"))) {
    if (auto screen = MakeSdlBackend(&error)) return screen;
    std::fprintf(stderr, "Kesmara: %s\n", PrintableText(error).c_str());
  }
  return MakeHeadlessBackend("", &error);
}

}  // namespace

InputBackend& CurrentBackend() {
  if (!environmentRead) readEnvironment();
  // Made at most once until a reset; later calls return the same object.
  if (!backend) ReplaceBackend(backendFromEnvironment());
  return *backend;
}

bool BackendChosen() { return backend != nullptr; }

// Takes ownership and destroys the previous back end. The new one must not be null, as visible
// windows are announced to it at once.
void ReplaceBackend(std::unique_ptr<InputBackend> replacement) {
  backend = std::move(replacement);
  for (WindowRef window : WindowList())
    if (window->visible) backend->windowShown(window);
}

bool ToolboxUseHeadlessScript(const std::string& script, std::string* error) {
  auto made = MakeHeadlessBackend(script, error);
  // A refused script leaves the current back end in place.
  if (!made) return false;
  ReplaceBackend(std::move(made));
  return true;
}

bool ToolboxUseScreen(std::string* error) {
  auto made = MakeSdlBackend(error);
  if (!made) return false;
  ReplaceBackend(std::move(made));
  return true;
}

// Draws only windows that are visible and marked for drawing, and hands each to the back end after
// its picture is up to date. It never creates a back end.
void RefreshScreen() {
  if (!backend || !backend->drawsContinuously()) return;
  for (WindowRef window : WindowList())
    if (window->visible && window->needsDraw) {
      DrawWindowIfNeeded(window);
      backend->windowDrawn(window);
    }
}

// The cursor is remembered even when there is no back end to show it.
OSStatus SetThemeCursor(ThemeCursor newCursor) {
  cursor = newCursor;
  if (backend) backend->cursorChanged(newCursor);
  return noErr;
}

ThemeCursor CurrentThemeCursor() { return cursor; }

void ToolboxRequestScreenshot(const std::string& pngPath) {
  // Reads the environment first, so that a later first read cannot overwrite the path given here.
  if (!environmentRead) readEnvironment();
  screenshotPath = pngPath;
}

void SaveRequestedScreenshot(WindowRef window) {
  if (!environmentRead) readEnvironment();
  if (screenshotPath.empty()) return;
  if (SaveWindowScreenshot(window, screenshotPath.c_str()) != noErr)
    std::fprintf(stderr, "Kesmara: cannot write the screenshot %s\n", PrintableText(screenshotPath).c_str());
}

ToolboxCounts ToolboxLiveCounts() {
  return ToolboxCounts{LiveWindowCount(), LiveViewCount(),  LiveEventHandlerCount(), LiveTimerCount(),
                       LiveClassCount(),  LiveEventCount(), LiveIconCount(),         LiveRegionCount(),
                       LiveDragCount()};
}

// Takes the front window afresh on each pass, since disposing of one changes the list. Windows go
// while the back end still exists.
void ToolboxReset() {
  while (!WindowList().empty()) DisposeWindow(WindowList().front());
  RemoveAllTimers();
  UnregisterAllIconRefs();
  backend.reset();
  theme::ReleaseFontCaches();
  screenshotPath.clear();
  ForgetQuitRequest();
  // Marked as read so that the screenshot variable does not bring back the path just cleared. The
  // script and display variables are still consulted when the next back end is made.
  environmentRead = true;
  cursor = kThemeArrowCursor;
}
