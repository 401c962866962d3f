// A user's session with kesmara on a private X display under a session bus
// of its own, driven from outside with xdotool: for the on-screen tests of
// the desktop's services (the file chooser portal, the built-in chooser,
// drags out to other programs). DesktopSession.h drives the plain sessions.
//
// The session is a shell script run under its own session bus
// (dbus-run-session), so that no service of the machine's own desktop
// answers; its bus may be given a configuration of its own. The setup lines run first (start a fake service there), then
// the command (kesmara and its arguments); once its main window is up ($wid) the
// actions run, and the script waits for kesmara to end (60 s at most).
// The actions may use:
//   at X Y             moves the mouse to a point of the main window
//   wait_for FILE      waits until FILE exists (30 s at most)
//   wait_starts FILE TEXT  waits until FILE begins with TEXT (30 s at most):
//                      a file the program writes whole and then renames
//                      is finished, where its name alone may stand for an
//                      empty file made beforehand
//   wait_window REGEX  waits for a visible window of that name besides the
//                      main one and sets $other to it (120 s at most:
//                      another program's first window can be that slow
//                      to come on a loaded machine)
//   wait_alone         waits until no window but the main one is visible
//   shot WINDOW FILE   a PNG picture of a window
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/XvfbServer.h"

struct WindowSpot {
  int x = 0, y = 0;
  std::string text() const { return std::to_string(x) + " " + std::to_string(y); }
};

// The centre of an item of the main dialog window, in its content.
WindowSpot MainWindowItemCentre(int item);

// busConfig names the session bus's configuration file (empty: the
// machine's own, with its activation files).
::testing::AssertionResult RunBusSession(const XvfbServer& server, const std::string& dir,
                                             const std::string& setup, const std::string& command,
                                             const std::string& actions, const std::string& busConfig = "");

// Writes a session bus configuration to path whose bus starts no service
// but those with an activation file in serviceFolder (none when it is
// empty): a bus on which a portal started by hand has no activation file.
bool WriteBusConfig(const std::string& path, const std::string& serviceFolder);

// Why the on-screen tests of the desktop's services cannot run here; empty
// when they can (Xvfb, xdotool, dbus-run-session and ImageMagick's import).
std::string DesktopSessionToolsMissing();
