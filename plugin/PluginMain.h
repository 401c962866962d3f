// The plug-in's entries and its selector dispatcher.
//
// The host calls PluginMain (or mac_core_routine_for_husk, which a separate
// loader shell uses) with a selector, its FilterRecord, the plug-in's data
// slot and the result. The dispatcher makes the per-instance Globals in the
// data slot on the first call other than about, makes sure the settings
// record exists, runs the selector's step and hands its result back. Globals
// is worked on in place inside its handle, which the host keeps.
#pragma once

#include "platform/psapi/PIFilter.h"

extern "C" {
void PluginMain(int16 selector, FilterRecord* filterRecord, intptr_t* data, int16* result);
void mac_core_routine_for_husk(int16 selector, FilterRecord* filterRecord, intptr_t* data, int16* result);
}

void mac_core_routine(int16 selector, FilterRecord* filterRecord, intptr_t* data, int16* result);
void mac_core_routine_really(int16 selector, FilterRecord* filterRecord, intptr_t* data, int16* result);
