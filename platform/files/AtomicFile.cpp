#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/WriteFaults.h"

namespace {

// Permission bits for the replacement: those of the file it replaces, else
// what a newly created file would get.
int permissionsFor(const std::string& path, mode_t* mode) {
  struct stat existing;
  if (::stat(path.c_str(), &existing) == 0) {
    *mode = existing.st_mode & 07777;
    return 0;
  }
  if (errno != ENOENT) return errno;
  mode_t mask = ::umask(0);
  ::umask(mask);
  *mode = 0666 & ~mask;
  return 0;
}

// A temporary file beside path: its descriptor, or -1 with errno set.
int makeTemporaryBeside(const std::string& path, std::string* temporary) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = folder + "." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) temporary->assign(name.data());
  return fd;
}

// Writes, sets the permissions, flushes and renames; 0 or an errno value.
int fillAndRename(int fd, const std::string& temporary, const std::string& path, mode_t mode,
                  const WriteFileContents& write) {
  int err = write(fd);
  if (err != 0) return err;
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0)
    return errno;
  return 0;
}

}  // namespace

int WriteAllBytes(int fd, const void* bytes, size_t count) {
  if (FileWriteMustFail()) return EIO;
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t written = ::write(fd, next, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    next += written;
    count -= size_t(written);
  }
  return 0;
}

int ReplaceFileAtomically(const std::string& path, const WriteFileContents& write, int* newFd) {
  mode_t mode = 0;
  int err = permissionsFor(path, &mode);
  if (err != 0) return err;
  std::string temporary;
  int fd = makeTemporaryBeside(path, &temporary);
  if (fd < 0) return errno;
  err = fillAndRename(fd, temporary, path, mode, write);
  if (err != 0) {
    ::unlink(temporary.c_str());
    ::close(fd);
    return err;
  }
  if (newFd) *newFd = fd;
  else ::close(fd);
  return 0;
}
