#include "platform/files/FileLocks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/FileManager.h"
#include "platform/files/PosixErrors.h"

namespace {

constexpr useconds_t kLockPollMicroseconds = 10000;

// The answers of a file system that has no locks at all (as opposed to a
// lock another process holds).
bool locksUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

}  // namespace

OSErr FSLockFolder(const FSRef* folder, int32 mostMilliseconds, int* lock) {
  if (!lock) return paramErr;
  *lock = -1;
  std::string path;
  if (OSErr err = ResolveFSRef(folder, &path)) return err;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOTDIR || errno == ELOOP ? OSErr(dirNFErr) : OSErrFromErrno(errno);
  for (int32 waited = 0; ::flock(fd, LOCK_EX | LOCK_NB) != 0; waited += kLockPollMicroseconds / 1000) {
    if (locksUnsupported(errno)) break;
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

void FSUnlockFolder(int lock) {
  if (lock >= 0) ::close(lock);  // closing the last descriptor lets go of the lock
}
