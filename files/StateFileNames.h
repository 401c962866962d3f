// The names of the state files in the Preferences folder, shared by the
// plug-in and the host that prepares a run's cached settings.
#pragma once

// The settings the next run starts from when no scripted settings come.
inline constexpr char kCachedSettingsFileName[] = "Kesmara cached settings C";
