// The preset-folder rebuild: every preset directly inside a folder the user
// chooses is loaded, rendered in the dialog's preview and written back with
// a fresh thumbnail, the preset Finder type and creator, and a custom icon.
//
// A preset is a file of the preset Finder type, or one whose name ends in
// ".q1q" in any letter case; subfolders are not entered. A file that is
// empty, carries a version this program does not read, or fails to load is
// left byte for byte as it was. The walk stops at the first preset that
// cannot be rendered or written back (the presets already rewritten stay
// so), and the user is told in an alert; so are the files left alone.
// Afterwards the dialog holds the settings of the last preset loaded; no
// undo step leads back.
#pragma once

#include "core/Globals.h"

inline constexpr char kRebuildFolderMessage[] = "Choose a folder of presets to update";

// True when a directory entry of that name and Finder type counts as a preset.
bool IsRebuildablePresetName(const char* name, OSType fileType);

// Asks for the folder and rebuilds its presets; nothing when none is chosen.
void fix_all_previews(Globals* globals, WindowRef window);
