/*
 * Swaps new data into an existing file's place by renaming over it, either from a file named by
 * reference or from one still open behind a fork. Both ways first check that the two share a
 * folder and that the target is a regular file, then copy the target's permission bits to the new
 * file, and rename last, so a failure in the preparation leaves the target untouched.
 */
#include "platform/files/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/FileManager.h"
#include "platform/files/PermissionBits.h"
#include "platform/files/PosixErrors.h"
#include "platform/files/Sidecar.h"

namespace {

// "/a/b" gives "/a", and "/a" gives an empty string.
std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// An item's permission bits; notAFileErr for anything but a file.
OSErr fileMode(const std::string& path, mode_t* mode) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return OSErrFromErrno(errno);
  if (!S_ISREG(info.st_mode)) return notAFileErr;
  *mode = info.st_mode & 07777;
  return noErr;
}

// Gives the replacement the target's permissions and flushes its data.
OSErr prepareReplacement(const std::string& path, mode_t mode) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return OSErrFromErrno(errno);
  // Done before the rename, so the file already has its final permissions and flushed data when it
  // appears under the target's name.
  int failure = SetPermissionBits(fd, mode);
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  ::close(fd);
  return failure ? OSErrFromErrno(failure) : noErr;
}

}  // namespace

OSErr FSReplaceFileData(const FSRef* replacement, const FSRef* target) {
  std::string from, to;
  if (OSErr err = ResolveFSRef(replacement, &from)) return err;
  if (OSErr err = ResolveFSRef(target, &to)) return err;
  if (folderOf(from) != folderOf(to)) return paramErr;
  mode_t mode = 0, replacementMode = 0;
  // The replacement's own mode goes unused; the call is here to refuse anything but a regular
  // file.
  if (OSErr err = fileMode(from, &replacementMode)) return err;
  if (OSErr err = fileMode(to, &mode)) return err;
  if (OSErr err = prepareReplacement(from, mode)) return err;
  // The target keeps its own sidecar; the replacement's would be left over.
  if (OSErr err = RemoveSidecar(from)) return err;
  return ::rename(from.c_str(), to.c_str()) == 0 ? noErr : OSErrFromErrno(errno);
}

OSErr FSReplaceFileDataFromFork(FSIORefNum refNum, const FSRef* target) {
  PendingFile* file = PendingFileOfFork(refNum);
  std::string to;
  if (!file) return paramErr;
  if (OSErr err = ResolveFSRef(target, &to)) return err;
  if (file->folder != folderOf(to)) return paramErr;
  mode_t mode = 0;
  if (OSErr err = fileMode(to, &mode)) return err;
  // Set through the open descriptor, so no path to the pending file is needed.
  if (int err = SetPermissionBits(file->fd, mode)) return OSErrFromErrno(err);
  return OSErrFromErrno(ReplaceWithPendingFile(file, to));
}
