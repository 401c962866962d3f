// The folder that stands for the user's Preferences folder.
//
// Chosen from --prefs, else $KESMARA_PREFS_DIR, else $XDG_CONFIG_HOME/Kesmara,
// else ~/.config/Kesmara; created when missing and handed to the plug-in
// through $KESMARA_PREFS_DIR. Setting it up clears what killed runs left
// there and in the temporary folder (FindFolder.h).
#pragma once

#include <optional>
#include <string>

#include "host/BoundedInput.h"

// Picks, creates and publishes the folder; false with a message on failure.
bool SetUpPrefsFolder(const std::optional<std::string>& requested, std::string* folder, std::string* error);

// Copies a settings file into the folder as the plug-in's cached settings,
// which a run without a played descriptor starts from (written whole or
// not at all); false with a message naming the file that failed. The file
// may be a pipe; it is read bounded by the largest settings file
// (kSettingsFileMostBytes), and refused, leaving the cached settings as they
// were, when its first word is no settings version (IsReadableSettingsVersion:
// text, random bytes, an empty file). fault (may be null) tells a file
// refused by that bound or that test, or an interrupted read, from other
// failures.
bool InstallCachedSettings(const std::string& settingsFile, const std::string& folder, std::string* error,
                           InputFault* fault = nullptr);
