// Saving a file whole or not at all: the new contents are written to a new
// file in the same folder that has no name while it is written, and take
// the file's place in one rename only when every byte was written
// (FileReplacement.h); a save that is killed leaves nothing behind.
//
// The saved file keeps its Finder information, resource fork and permission
// bits. A save that fails answers its first error, leaves the old file as
// it was and leaves no other file. Nothing is written when the file
// itself cannot be opened for writing where it is, or when its sidecar
// (its Finder information and resource fork) cannot be read: the save would
// end half done, new contents under an old type and icon.
#pragma once

#include <functional>

#include "files/FileRefs.h"

// Writes the new contents to the open data fork refNum; the first error, or noErr.
using ForkContentsWriter = std::function<OSErr(int16 refNum)>;

// Replaces the contents of ref, an existing file, with what write puts
// there; kind is the file's kind for opening it (FileRefs.h).
OSErr SaveFileThroughTemporary(const FSRef* ref, FileKind kind, const ForkContentsWriter& write);

// Saves the file name (Mac Roman) of folder through write: an existing
// file as SaveFileThroughTemporary does, a missing one made by
// WriteNewOrReplacedFile (FileRefs.h), so that the name appears only with
// its whole contents; a file that takes the name meanwhile is replaced.
OSErr SaveFileInFolder(const FSRef* folder, const char* name, FileKind kind, const ForkContentsWriter& write);
