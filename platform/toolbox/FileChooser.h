// The file chooser: asks the user for a file to open, a folder, or the place
// and name of a file to save.
//
// On a desktop the desktop's own chooser is asked first, through its portal
// (PortalChooser.h); where none answers, and always headless, a modal
// window of the toolkit (a sheet on the parent when one is given) shows the
// message (its line left out when there is none), the folder being looked
// at, one scrolling list of the items of that folder the request offers
// (ChooserEntriesOf; ChooserList.h: folders first, by name with letter case
// aside), a name field and Cancel and OK. A click on a row selects it (a
// file's name goes into the name field), a second click on it opens it: a
// folder is gone into, a file is the answer. While the list has the keys
// (from the start of an open or folder question, and after a click on it)
// Return opens the selection, Backspace goes to the enclosing folder (the
// folder left selected there, as the Enclosing Folder button does) and
// typed letters select by name (in a save, typed letters always go to the
// name field, which takes the keys with its text selected); Up, Down, Page Up, Page Down,
// Home and End always move the selection; the mouse wheel scrolls, and so
// do the list's scroll bar, its thumb dragged and its track pressed beside
// the thumb (a page). OK takes the name field: a folder's name goes into
// that folder (when a file is wanted), anything
// else is the answer when it fits the request. A save's answer naming an
// item that exists is asked about first in a caution alert ('"NAME"
// already exists. Do you want to replace it?': Replace, the default, and
// Cancel, which keeps the chooser up with the name). A headless script
// answers with a line "choose PATH" or "choose cancel": the whole
// chooser's answer, a save over a file replacing it unasked (as the
// desktop's chooser asks before it answers); a path that does not fit
// the request (a missing file, a file the filter hides, a save into a
// missing folder) is refused with a message and the chooser stays up. The
// input ending while the chooser is up cancels it. Not the place for what
// the choice is used for: the caller does that.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/toolbox/ChooserList.h"
#include "platform/toolbox/ToolboxTypes.h"

enum class ChooserKind { openFile, chooseFolder, saveFile };

struct ChooserRequest {
  ChooserKind kind = ChooserKind::openFile;
  std::string title;        // the window's title
  std::string message;      // shown at the top; may be empty
  std::string defaultName;  // a save's proposed file name
  std::string startFolder;  // absolute; the working folder when empty or missing
  std::string namePattern;  // the files offered, as a desktop's chooser filters them ("*.q1q"); may be empty
  std::string namePatternName;  // what the files offered are called ("Kesmara settings"); may be empty
  WindowRef parent = nullptr;
  // Whether an item of a folder is shown (and may be opened); folders are
  // always shown. Null shows everything.
  std::function<bool(const std::string& path)> showsFile;
};

struct ChooserAnswer {
  bool chosen = false;
  std::string path;        // absolute: the file, the folder, or the new file's path
  bool replacing = false;  // a save over an existing file
};

ChooserAnswer RunFileChooser(const ChooserRequest& request);

// The items of the folder the chooser lists for the request, in the list's
// order: its folders, and the files the request offers (an open's by its
// filter; a save's of its kind: those its pattern takes, else those with
// the proposed name's extension), "._" companions never.
std::vector<ChooserEntry> ChooserEntriesOf(const ChooserRequest& request, const std::string& folder);

// Why a path cannot answer the request; empty when it can.
std::string ChooserRefusal(const ChooserRequest& request, const std::string& path);
