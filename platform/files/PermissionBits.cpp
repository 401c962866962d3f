#include "platform/files/PermissionBits.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Whether a refused change of bits means the file system keeps none: it
// says it cannot (ENOSYS, EOPNOTSUPP), or it refuses the owner (EPERM),
// whom a file system with permission bits lets change them (an immutable
// file aside, which the new files given bits here never are).
bool keepsNoPermissionBits(int fd, int refusal) {
  if (refusal == ENOSYS || refusal == EOPNOTSUPP) return true;
  struct stat info;
  return refusal == EPERM && ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
}

}  // namespace

int SetPermissionBits(int fd, mode_t mode) {
  if (::fchmod(fd, mode) == 0) return 0;
  int refusal = errno;
  return keepsNoPermissionBits(fd, refusal) ? 0 : refusal;
}
