// Copying a file whole, data fork, resource fork and Finder information,
// onto another existing file (drag and drop puts presets and memory-dot
// files in place with it).
//
// The copy stops at its first failure and answers it. The target takes the
// source's Finder information (type, creator, flags, location) and a
// modification date of now only after both forks were copied completely, so
// a failed copy never looks like a good file: when the source or its
// sidecar cannot be read the target is not touched, and the data fork goes
// through a temporary file that replaces the target's whole (SafeSave.h),
// so a failure part way leaves it as it was and a target that is a
// symbolic link is replaced, never written through.
#pragma once

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacTypes.h"

// Copies source onto target (which must exist); the first failure, else
// the status of setting the modification date.
OSErr MacCopyFromTo(const FSRef* source, const FSRef* target);

// The worker behind MacCopyFromTo.
OSErr crappycopy(const FSRef* source, const FSRef* target);

// Copies one open fork onto another from their starts, in chunks of the
// buffer's size, then cuts the target at the end of what was written so no
// tail of a longer old content remains. paramErr (-50) when the buffer is
// null or its size 0 or less; else the first failure, or noErr.
OSErr QemCopyFork(int16 sourceRefNum, int16 targetRefNum, void* buffer, int32 bufferSize);
