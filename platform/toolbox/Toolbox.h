// The toolkit as a whole: which back end it runs on, pictures asked for by
// the host, and counters of what is alive.
//
// The back end is chosen once, on first need, from the environment:
// $KESMARA_DIALOG_SCRIPT names a script for the headless back end; else a
// display ($DISPLAY or $WAYLAND_DISPLAY) gives the screen back end; else the
// headless one with no input, on which a modal loop ends at once.
// $KESMARA_DIALOG_SCREENSHOT names a PNG file that receives a picture of the
// window of the outermost modal loop when that loop ends. Tests choose a
// back end themselves.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

// Cursors of the theme: recorded, and shown on the screen back end.
constexpr ThemeCursor kThemeArrowCursor = 0;
constexpr ThemeCursor kThemeCopyArrowCursor = 1;
constexpr ThemeCursor kThemeClosedHandCursor = 8;
constexpr ThemeCursor kThemePointingHandCursor = 10;
constexpr ThemeCursor kThemeNotAllowedCursor = 18;
OSStatus SetThemeCursor(ThemeCursor cursor);
ThemeCursor CurrentThemeCursor();

// Headless input from script text (HeadlessBackend.h gives the format);
// false with a message naming the line when the script is bad.
bool ToolboxUseHeadlessScript(const std::string& script, std::string* error);
// The screen; false with a message when no display can be opened.
bool ToolboxUseScreen(std::string* error);
// A quit request from the desktop (its quit message, SIGTERM, Ctrl-C): from
// then on each modal window, innermost first, is closed as its close box
// closes it (its cancel button, else its default button), so the dialog
// ends as Cancel ends it; a window still up after that ends its modal loop
// as ended input does, and mouse tracking ends. A request made before any
// window shows keeps the screen closed: the dialog then ends at once, as
// Cancel ends it. Safe in a signal handler.
void ToolboxRequestQuit();
bool ToolboxQuitRequested();
// A quit request by a signal (SIGTERM, SIGINT, SIGHUP: the host's handler
// calls it), which a display that stops answering does not hold up
// (X11ConnectionWatch.h). Safe in a signal handler.
void ToolboxQuitSignalled();

// Asks for a picture of the window of the outermost modal loop when it ends.
void ToolboxRequestScreenshot(const std::string& pngPath);
void SaveRequestedScreenshot(WindowRef window);

struct ToolboxCounts {
  int windows, views, handlers, timers, classes, events, icons, regions, drags;
};
ToolboxCounts ToolboxLiveCounts();

// Disposes of every window and timer, gives up every icon registration and
// forgets the back end (tests, and the host before it ends).
void ToolboxReset();
