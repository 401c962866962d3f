// Advisory locks between processes that share a folder: an exclusive lock
// (flock) on a lock file in the folder, waited for a bounded time.
//
// The lock file is made when missing and stays (removing it would let two
// processes lock two different files of one name). A lock file that is not
// a plain file (a link, a FIFO, a device) is refused without being opened
// through or waited on. The lock goes with the process: one that is killed
// holds nothing. Results are File Manager codes (PosixErrors.h).
#pragma once

#include <string_view>

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacErrors.h"

// Takes the lock of the lock file name in folder, waiting at most
// mostMilliseconds for another holder to let go (fBsyErr then); *lock
// receives what FSUnlockFile takes.
OSErr FSLockFileInFolder(const FSRef* folder, std::string_view name, int32 mostMilliseconds, int* lock);

// Lets go of a lock FSLockFileInFolder took; nothing for -1.
void FSUnlockFile(int lock);
