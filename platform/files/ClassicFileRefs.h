// Classic file references (FSSpec) over paths.
//
// A folder's directory ID is handed out the first time a classic reference of
// an item inside it is made, and stays the folder's for the life of the
// process (the volume's catalog, as the platform keeps it); IDs start at
// 100. The name is the item's name in Mac Roman, at most 63 bytes: a longer
// name, or one Mac Roman cannot hold, has no classic reference (bdNamErr).
#pragma once

#include <string>

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacErrors.h"

// The classic reference of folder/name (name as stored by the File Manager, UTF-8).
OSErr MakeFSSpec(const std::string& folder, const std::string& name, FSSpec* fileSpec);

// The folder path and the UTF-8 name a classic reference names; fnfErr for a
// directory ID never handed out, bdNamErr for an empty name.
OSErr FSSpecParts(const FSSpec* fileSpec, std::string* folder, std::string* name);
