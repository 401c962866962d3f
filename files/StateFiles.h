// State files in the Preferences folder that outlive a run.
#pragma once

#include "core/Globals.h"

// Saves the settings as the cached settings for the next run.
void Settings2Cache(Globals* globals);
