// The desktop's own file chooser, through the XDG desktop portal.
//
// On a desktop the open, choose-folder and save questions go to the
// portal's FileChooser (org.freedesktop.portal.FileChooser on the session
// bus): OpenFile, with "directory" for a folder, or SaveFile with the
// proposed name; the caller's filter pattern as the one filter (named
// after the caller's name for the files, matching any letter case), the
// caller's message as the title (else the caller's title), the folder last
// looked at as the current folder, modal for the parent window. While the
// portal's window is up the toolkit keeps running (timers fire, windows
// are drawn) but takes no user input. The owner of the portal's name is
// asked of the bus before the question is sent to that unique name (the
// portal is started first only when nobody owns its name: one the session
// or a user started may have no activation file on the bus); only that
// portal answers the question, whenever its answer comes (also before
// the call's reply): a Response from any other client of the bus is
// ignored, and the portal leaving the bus ends the wait.
// Escape in a window of the toolkit's own, or a click on the Cancel button
// of the window under the chooser, gives the question up as cancelled and
// asks the portal to take its window down. Of the answer's items the
// first is taken (every question takes one), checked as a chooser of the
// toolkit checks a typed path. Not the place for the toolkit's own chooser
// (FileChooser.h), which is used where no portal answers.
#pragma once

#include <string>

#include "platform/toolbox/FileChooser.h"

// Asks the portal. False when no portal answers (no session bus, no portal
// on it, the call failed, or the portal left the bus or gave an unreadable
// answer before the user's); true when the user answered, *answer then
// holding the choice (not chosen: cancelled, by Cancel, Escape or the
// close box).
// parentWindow is the desktop's handle of the parent ("x11:XID"), or empty.
bool AskPortalChooser(const ChooserRequest& request, const std::string& parentWindow, ChooserAnswer* answer);
