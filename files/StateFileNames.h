// The names of the state files in the Preferences folder, shared by the
// plug-in and the host that prepares a run's cached settings.
#pragma once

#include <string>

// The settings the next run starts from when no scripted settings come.
inline constexpr char kCachedSettingsFileName[] = "Kesmara cached settings C";

// Which memory dots are persistent.
inline constexpr char kMemoryDotMapFileName[] = "Kesmara memdot map 3";

// Memory dot n's settings file, "Kesmara memory dot 7.q1q" for dot 7.
inline std::string MemoryDotFileName(int n) { return "Kesmara memory dot " + std::to_string(n) + ".q1q"; }

// Undo slot s's settings file, "Kesmara undo 0" or "Kesmara undo 1".
inline std::string UndoFileName(int slot) { return "Kesmara undo " + std::to_string(slot); }
