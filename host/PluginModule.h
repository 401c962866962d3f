// Loading a plug-in module and finding its entry.
//
// A plug-in is either a bundle folder (NAME.plugin/Contents/Linux/NAME.so)
// or a module file. The module is loaded once and never unloaded, as a host
// keeps its plug-ins for the life of the process; its entry is PluginMain.
#pragma once

#include <string>

#include "platform/psapi/PIFilter.h"

// The module file inside a bundle folder, or the path itself for a file.
std::string PluginModulePath(const std::string& bundleOrModule);

// Loads the module and looks up PluginMain; null with a message on failure.
PluginEntryProc LoadPluginEntry(const std::string& bundleOrModule, std::string* error);

// Where the program finds the plug-in bundle when none is named: beside the
// program in the build tree, or in the install tree's library folder.
std::string DefaultPluginBundle(const std::string& programPath);
