// The dialog's main window "xparams", shown by the host for --dialog until
// the plug-in shows its own dialog.
//
// The window is made from the nib "kesma" of the plug-in's bundle and runs
// its application-modal loop until OK or Cancel is pressed, or until the
// input ends (a headless script's last line, or no input at all when there
// is neither a script nor a display). Input comes from the script when one
// is named, else from the screen when a display is there, else from
// nothing. The custom views of the window stay plain views here: their
// classes belong to the plug-in.
#pragma once

#include <optional>
#include <string>

enum class DialogOutcome { ok, cancel, inputEnded };

struct MainDialogRequest {
  std::string bundle;                     // the plug-in bundle folder, or its module
  std::optional<std::string> script;      // headless input
  std::optional<std::string> screenshot;  // PNG picture of the window as the loop ends
};

// False with a message naming the file when the script, the nib or the
// picture cannot be read or written.
bool RunMainDialogWindow(const MainDialogRequest& request, DialogOutcome* outcome, std::string* error);
