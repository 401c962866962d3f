// Advisory locks between processes that share a folder: an exclusive lock
// (flock) on the folder itself, waited for a bounded time.
//
// Locking the folder puts no file of its own among the files that live
// there. Only processes that ask for the lock wait on it; nothing else in
// the folder is held. The lock goes with the process: one that is killed
// holds nothing. A file system without locks (some network and FUSE file
// systems) cannot let any process hold one: there the lock is granted
// holding nothing, so that what it guards is still written. Results are
// File Manager codes (PosixErrors.h).
#pragma once

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacErrors.h"

// Takes the folder's lock, waiting at most mostMilliseconds for another
// holder to let go (fBsyErr then); dirNFErr for anything but a folder (a
// link to one included); noErr, holding nothing, where the folder's file
// system has no locks. *lock receives what FSUnlockFolder takes.
OSErr FSLockFolder(const FSRef* folder, int32 mostMilliseconds, int* lock);

// Lets go of a lock FSLockFolder took; nothing for -1.
void FSUnlockFolder(int lock);
