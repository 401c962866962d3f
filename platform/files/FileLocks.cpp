#include "platform/files/FileLocks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/FileManager.h"
#include "platform/files/PlainFiles.h"
#include "platform/files/PosixErrors.h"

namespace {

constexpr useconds_t kLockPollMicroseconds = 10000;

// Opens the lock file, made when missing; never through a link.
OSErr openLockFile(const std::string& path, int* fd) {
  int made = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (made >= 0) ::close(made);
  else if (errno != EEXIST) return OSErrFromErrno(errno);
  int err = OpenPlainFile(path.c_str(), O_RDONLY | O_NOFOLLOW, fd);
  return err == kNotAPlainFile || err == ELOOP ? OSErr(notAFileErr) : OSErrFromErrno(err);
}

}  // namespace

OSErr FSLockFileInFolder(const FSRef* folder, std::string_view name, int32 mostMilliseconds, int* lock) {
  if (!lock) return paramErr;
  *lock = -1;
  std::string path;
  if (OSErr err = ResolveFSRef(folder, &path)) return err;
  int fd = -1;
  if (OSErr err = openLockFile(JoinItemPath(path, std::string(name)), &fd)) return err;
  for (int32 waited = 0; ::flock(fd, LOCK_EX | LOCK_NB) != 0; waited += kLockPollMicroseconds / 1000) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= mostMilliseconds) {
      OSErr err = errno == EWOULDBLOCK ? OSErr(fBsyErr) : OSErrFromErrno(errno);
      ::close(fd);
      return err;
    }
    ::usleep(kLockPollMicroseconds);
  }
  *lock = fd;
  return noErr;
}

void FSUnlockFile(int lock) {
  if (lock >= 0) ::close(lock);  // closing the last descriptor lets go of the lock
}
