// State files in the Preferences folder that outlive a run: the cached
// settings and the memory-dot map.
#pragma once

#include "core/Globals.h"

// Saves the settings as the cached settings for the next run.
void Settings2Cache(Globals* globals);
// Loads the cached settings over the current ones, when the file exists.
void Cache2Settings(Globals* globals);
// Reads the memory dots' persistent flags into Storage, when the map exists.
void ReadInvocationBracketingSettingsFile(Globals* globals);
// Writes the memory dots' persistent flags.
void WriteInvocationBracketingSettingsFile(Globals* globals);
