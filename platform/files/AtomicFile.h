// Files that appear whole or not at all.
//
// A pending file is a new file in a folder that has no name while it is
// written: an unnamed file (O_TMPFILE), which a killed process leaves no
// trace of, or where the file system cannot make one, a temporary name
// carrying the process's id (TemporaryNames.h), listed in the run's mark
// before the file is made (FindFolder.h), so that the next start's sweep
// clears it should the process be killed. It gets its real name only once complete and flushed to
// disk: as a new file (never over an existing one), or in the place of an
// existing file in one rename. Discarding it (after a failure) leaves
// nothing behind. File systems that lack some of this still take the
// writes: where no file can be unnamed, no rename refuses a taken name and
// no hard link exists (FAT through FUSE), a new name is reserved by an
// exclusive create and the file renamed over the reservation; where files
// keep no permission bits, none are set (PermissionBits.h).
//
// ReplaceFileAtomically builds on it: when anything fails -- making the
// file, a write, the flush, the rename -- the target is left exactly as it
// was and nothing else remains. The new file keeps the permission bits of
// the file it replaces; a new file gets 0666 less the process's umask.
// Failures are reported as errno values, 0 is success.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// A new file being written; fd is -1 once it is discarded.
struct PendingFile {
  int fd = -1;
  std::string folder;     // where it will be named, "" for the current folder
  std::string temporary;  // its temporary path, or "" while it has no name
};

// Opens a pending file in folder ("" for the current folder).
int OpenPendingFile(const std::string& folder, PendingFile* file);

// Flushes the file and gives it the path, which must be in its folder:
// EEXIST, with nothing changed, when the name is taken. The descriptor
// stays open on the named file.
int NamePendingFile(PendingFile* file, const std::string& path);

// Flushes the file and puts it in the place of path (in its folder),
// replacing whatever is there. The descriptor stays open.
int ReplaceWithPendingFile(PendingFile* file, const std::string& path);

// Renames from to the new name to without replacing a file there: EEXIST,
// with nothing changed, when to is taken. Where the file system has no such
// rename, a hard link takes the name; where it has neither, an exclusive
// create reserves the name (an empty file, or a folder for a folder) and
// the rename takes the place of that reservation, so another writer's
// exclusive create between the two is refused; a failed rename removes the
// reservation. 0 or an errno value.
int RenameWithoutReplacing(const std::string& from, const std::string& to);

// Closes the descriptor; a file that was never named is removed.
void DiscardPendingFile(PendingFile* file);

// Makes an empty file in folder ("" for the current folder) under a new
// temporary name of this process (random letters, listed in the run's mark
// first), with a new file's permission bits; its descriptor (its path into
// path), or -1 with errno set.
int OpenTemporaryFile(const std::string& folder, std::string* path);

// Copies the plain file from to the new path to, which may lie on another
// file system: the copy is a pending file in to's folder that takes the
// name only once whole, never over an existing file (EEXIST, with nothing
// made). A copy that fails (a full disk) or is killed leaves nothing under
// to. 0 or an errno value.
int CopyFileAsNew(const std::string& from, const std::string& to);

// Writes the whole contents to an open descriptor; answers 0 or an errno value.
using WriteFileContents = std::function<int(int fd)>;

// Replaces path with what write puts into the descriptor it is given. On
// success, when newFd is given, it receives a read-write descriptor on the
// new file (the caller closes it); otherwise the descriptor is closed.
int ReplaceFileAtomically(const std::string& path, const WriteFileContents& write, int* newFd);

// Writes count bytes, retrying short writes; 0 or an errno value (EIO when
// a test's failure injection chose this call: WriteFaults.h).
int WriteAllBytes(int fd, const void* bytes, size_t count);

// WriteAllBytes for the program's own bookkeeping (the marks of
// RunMarks.h), which failure injection neither counts nor chooses.
int WriteAllBytesUncounted(int fd, const void* bytes, size_t count);
