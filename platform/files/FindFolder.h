// Folder Manager stand-in: the user's Preferences folder and a folder for
// temporary items.
//
// The Preferences folder is the one the host names in $KESMARA_PREFS_DIR,
// else $XDG_CONFIG_HOME/Kesmara, else ~/.config/Kesmara. The temporary
// folder is a private folder (mode 0700) made by mkdtemp under $TMPDIR (else
// /tmp) the first time it is asked for, with a name no one can guess that
// carries the process's id (TemporaryNames.h), and the same folder for the
// rest of the process unless it disappears. It holds the run's mark
// (RunMarks.h), locked while the process lives: the proof the sweep of a
// later start asks for before it removes the folder of a run that was
// killed. The folder is removed, with what it holds, when the process
// ends (exit or a return from main, which the program's Ctrl-C, SIGTERM
// and SIGHUP handling reach too). With kCreateFolder a missing folder is made;
// without it the answer is fnfErr. Unknown folder types answer fnfErr.
#pragma once

#include <string>

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacErrors.h"

constexpr int16 kOnSystemDisk = -32768;
constexpr int16 kOnAppropriateDisk = -32767;
constexpr OSType kPreferencesFolderType = FourCC("pref");
constexpr OSType kTemporaryFolderType = FourCC("temp");
constexpr Boolean kCreateFolder = 1;
constexpr Boolean kDontCreateFolder = 0;

OSErr FSFindFolder(int16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef);

// At a start: removes what runs that ended left behind in $TMPDIR
// (TemporaryNames.h): the private folders of runs that were killed, with
// the named temporaries their marks list wherever they are, and kept items
// a day old. Nothing goes by its name alone.
void RemoveTemporariesOfEndedRuns();

// Lists the path of a temporary file about to be made (its folder's links
// resolved) in the private folder's mark, making the folder when there is none yet, so that a later
// start's sweep removes the file should this process be killed before it
// is renamed or removed; made false lists a name that was taken, so it is
// not the process's. A temporary that cannot be listed (no private folder
// can be made, or it has no mark) carries no proof: the sweep leaves it.
void ListTemporaryName(const std::string& path, bool made);

// Moves a plain file of the private temporary folder into the folder that
// holds it ($TMPDIR), with its sidecar and a kept record (RunMarks.h), so
// that it outlives the process: for a file handed to another application
// or the user is told about. It keeps its name where that name and its
// sidecar's are free there, else it takes the name with a space and six
// random letters before its extension ("a b3X9kQ.psd"); nothing there is
// ever replaced. Should the sidecar alone fail to move (not for a taken
// name), the file is kept without it and a line on stderr says so. A later
// start's sweep removes it once a day old. dupFNErr, with nothing moved,
// when no free name was found; kept names the moved item.
OSErr KeepTemporaryItem(const FSRef* item, FSRef* kept);
