// Folder Manager stand-in: the user's Preferences folder and a folder for
// temporary items.
//
// The Preferences folder is the one the host names in $KESMARA_PREFS_DIR,
// else $XDG_CONFIG_HOME/Kesmara, else ~/.config/Kesmara. The temporary
// folder is a private folder (mode 0700) made by mkdtemp under $TMPDIR (else
// /tmp) the first time it is asked for, with a name no one can guess, and
// the same folder for the rest of the process unless it disappears. With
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
