// Folder Manager stand-in: the user's Preferences folder and a folder for
// temporary items.
//
// The Preferences folder is the one the host names in $KESMARA_PREFS_DIR,
// else $XDG_CONFIG_HOME/Kesmara, else ~/.config/Kesmara. The temporary
// folder is a private folder (mode 0700) made by mkdtemp under $TMPDIR (else
// /tmp) the first time it is asked for, with a name no one can guess that
// carries the process's id (TemporaryNames.h), and
// the same folder for the rest of the process unless it disappears; it is
// removed, with what it holds, when the process ends (exit or a return from
// main, which the program's Ctrl-C and SIGTERM handling reach too). With
// kCreateFolder a missing folder is made; without it the answer is fnfErr.
// Unknown folder types answer fnfErr.
#pragma once

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacErrors.h"

constexpr int16 kOnSystemDisk = -32768;
constexpr int16 kOnAppropriateDisk = -32767;
constexpr OSType kPreferencesFolderType = FourCC("pref");
constexpr OSType kTemporaryFolderType = FourCC("temp");
constexpr Boolean kCreateFolder = 1;
constexpr Boolean kDontCreateFolder = 0;

OSErr FSFindFolder(int16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef);

// At a start: removes what runs that were killed left behind, the temporary
// files in the Preferences folder and the private folders beside this
// process's own (TemporaryNames.h: only those of processes that are gone).
void RemoveTemporariesOfEndedRuns();

// Moves an item of the private temporary folder into the folder that holds
// it ($TMPDIR), under the same name, so that it outlives the process: for a
// file the user is told about. dupFNErr, with nothing moved, when the name
// is taken there; kept names the moved item.
OSErr KeepTemporaryItem(const FSRef* item, FSRef* kept);
