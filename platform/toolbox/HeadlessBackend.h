// The headless back end: input from a script, a virtual clock, no screen.
//
// A script is one action a line; blank lines and lines starting with # are
// skipped. Points are in the active window's content coordinates, items are
// numbers of controls {'MVPP', N} in the active window, found when the action
// is taken. Modifier words (shift, option, control, command) may end a
// mouse or key line.
//   click ITEM | click X Y            press and release
//   drag ITEM DX DY | drag X Y X2 Y2  press, move there in steps, release
//   press X Y / move X Y / release X Y
//   key return|enter|escape|tab|backspace|delete|left|right|up|down|space|
//       home|end|pageup|pagedown|a    a key ("key tab shift", "key a control")
//   type TEXT                         the rest of the line, one key a character
//   wait SECONDS                      time passes; timers due meanwhile fire
//   screenshot FILE                   a PNG picture of the active window
//   close TITLE                       the desktop's close of the shown window
//                                     of that title (the rest of the line)
//   color R G B | color cancel        answers the colour picker
//   choose PATH | choose cancel       answers the file dialog that is up: the
//                                     file, the folder, or a save's new file
//                                     (an existing one is replaced); PATH is
//                                     the rest of the line, absolute, at most
//                                     1023 bytes, without control characters
//   dropto FOLDER                     from now on FOLDER (absolute, as for
//                                     choose) is the desktop's folder under
//                                     the mouse when a drag ends outside
//                                     every window: promised files go there
//   dropfile PATH X Y                 drops the file PATH (absolute) from the
//                                     desktop at the point X Y
// Every action happens at the script's current time, which only wait moves
// on, so a wait lets time pass before the action after it: timers that fall
// due within the wait fire before that action, or that screenshot. The
// input ends after the last action, or after a wait that ends the script.
// Points and items beyond +-16384, and numbers that are not finite, are
// refused with the line's number.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/InputBackend.h"

std::unique_ptr<InputBackend> MakeHeadlessBackend(const std::string& script, std::string* error);

// Every NAME a `key NAME` line takes.
std::vector<std::string> HeadlessKeyNames();
