#include "platform/files/PlainFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int OpenPlainFile(const char* path, int flags, int* fd, struct stat* info) {
  *fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (*fd < 0) return errno == ENXIO ? kNotAPlainFile : errno;
  struct stat status;
  // F_SETFL takes the status flags only: clearing them brings blocking back.
  if (::fstat(*fd, &status) == 0 && S_ISREG(status.st_mode) && ::fcntl(*fd, F_SETFL, 0) == 0) {
    if (info) *info = status;
    return 0;
  }
  ::close(*fd);
  *fd = -1;
  return kNotAPlainFile;
}
