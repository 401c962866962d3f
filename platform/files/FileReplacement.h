// Putting a finished file in the place of another in one step, as a safe
// save does: readers find the old contents or the new ones, never a mix.
//
// FSReplaceFileData moves the replacement's data over the target with one
// rename inside their common folder; the target keeps its Finder
// information, resource fork and permission bits (where its file system
// keeps any: PermissionBits.h), and the replacement (with
// any sidecar of its own) is gone. The new data is flushed to disk first.
// Both must be files of the same folder (paramErr otherwise). When the call
// fails the target holds its old data and the replacement its new data, for
// the caller to delete (its sidecar may already be gone). Results are File Manager codes
// (PosixErrors.h).
#pragma once

#include "platform/files/FileTypes.h"
#include "platform/files/Forks.h"
#include "platform/mactypes/MacErrors.h"

OSErr FSReplaceFileData(const FSRef* replacement, const FSRef* target);

// The same for the new file behind a fork that FSOpenNewFileFork opened in
// the target's folder (Forks.h): its data, flushed, take the target's place
// in one rename; the target keeps its Finder information, resource fork and
// permission bits. The fork stays open for the caller to close. When the
// call fails the target holds its old data, and closing the fork discards
// the new file. paramErr for any other fork or a fork opened elsewhere.
OSErr FSReplaceFileDataFromFork(FSIORefNum refNum, const FSRef* target);
