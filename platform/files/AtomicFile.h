// Replacing a file whole or not at all.
//
// The new contents go to a temporary file in the target's folder (so the
// final rename stays on one file system); it is flushed to disk and renamed
// over the target only when every write succeeded. When anything fails --
// making the temporary file, a write, the flush, the rename -- the temporary
// file is removed and the target is left exactly as it was. The new file
// keeps the permission bits of the file it replaces; a new file gets 0666
// less the process's umask. Failures are reported as errno values, 0 is
// success.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Writes the whole contents to an open descriptor; answers 0 or an errno value.
using WriteFileContents = std::function<int(int fd)>;

// Replaces path with what write puts into the descriptor it is given. On
// success, when newFd is given, it receives a read-write descriptor on the
// new file (the caller closes it); otherwise the descriptor is closed.
int ReplaceFileAtomically(const std::string& path, const WriteFileContents& write, int* newFd);

// Writes count bytes, retrying short writes; 0 or an errno value (EIO when
// a test's failure injection chose this call: WriteFaults.h).
int WriteAllBytes(int fd, const void* bytes, size_t count);
