#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/files/FindFolder.h"
#include "platform/files/PermissionBits.h"
#include "platform/files/PlainFiles.h"
#include "platform/files/RunMarks.h"
#include "platform/files/TemporaryNames.h"
#include "platform/files/WriteFaults.h"

namespace {

constexpr int kMostNameTries = 100;  // temporary names taken one after another
constexpr size_t kCopyChunkBytes = 1 << 16;

mode_t newFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Permission bits for the replacement: those of the file it replaces, else
// what a newly created file would get.
int permissionsFor(const std::string& path, mode_t* mode) {
  struct stat existing;
  if (::stat(path.c_str(), &existing) == 0) {
    *mode = existing.st_mode & 07777;
    return 0;
  }
  if (errno != ENOENT) return errno;
  *mode = newFileMode();
  return 0;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string inFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

int OpenTemporaryFile(const std::string& folder, std::string* temporary) {
  for (int tries = 0; tries < kMostNameTries; ++tries) {
    std::string letters = RandomNameLetters();
    if (letters.empty()) return -1;
    std::string path = inFolder(folder, TemporaryFileName(letters));
    ListTemporaryName(path, true);  // before the file exists: a kill leaves no file unlisted
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      int err = errno;
      ListTemporaryName(path, false);
      if (err == EEXIST) continue;
      errno = err;
      return -1;
    }
    temporary->assign(path);
    int err = SetPermissionBits(fd, newFileMode());
    if (err == 0) return fd;
    ::unlink(path.c_str());
    ::close(fd);
    ListTemporaryName(path, false);
    errno = err;
    return -1;
  }
  errno = EEXIST;
  return -1;
}

namespace {

// Links the unnamed file open on fd at path; 0 or an errno value.
int linkUnnamed(int fd, const std::string& path) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;  // ENOENT: no /proc; the direct form may still be allowed
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Links the unnamed file under a fresh temporary name of this process, so
// that it can be renamed over a file; 0 or an errno value.
int nameForRename(PendingFile* file) {
  for (int tries = 0; tries < kMostNameTries; ++tries) {
    std::string candidate;
    int probe = OpenTemporaryFile(file->folder, &candidate);  // picks a free name ...
    if (probe < 0) return errno;
    ::close(probe);
    ::unlink(candidate.c_str());  // ... that the link then takes
    int err = linkUnnamed(file->fd, candidate);
    if (err == 0) {
      file->temporary = candidate;
      return 0;
    }
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

int flush(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

// Takes the free name path with a new empty item of the kind of the item
// at from (a folder for a folder, else a file), made exclusively; what it
// is, into reservation. 0, EEXIST when the name is taken, or an errno value.
int reserveName(const std::string& from, const std::string& path, struct stat* reservation) {
  struct stat moved;
  if (::lstat(from.c_str(), &moved) != 0) return errno;
  if (S_ISDIR(moved.st_mode)) {
    if (::mkdir(path.c_str(), 0700) != 0) return errno;
    if (::lstat(path.c_str(), reservation) == 0) return 0;
    int err = errno;
    ::rmdir(path.c_str());
    return err;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int err = ::fstat(fd, reservation) == 0 ? 0 : errno;
  ::close(fd);
  if (err != 0) ::unlink(path.c_str());
  return err;
}

// Whether path still names the reservation reserveName made.
bool holdsReservation(const std::string& path, const struct stat& reservation) {
  struct stat now;
  return ::lstat(path.c_str(), &now) == 0 && (now.st_mode & S_IFMT) == (reservation.st_mode & S_IFMT) &&
         now.st_ino == reservation.st_ino && now.st_dev == reservation.st_dev &&
         (S_ISDIR(now.st_mode) || now.st_size == 0);
}

// Removes the reservation at path, when it is still there.
void dropReservation(const std::string& path, const struct stat& reservation) {
  if (!holdsReservation(path, reservation)) return;
  if (S_ISDIR(reservation.st_mode)) ::rmdir(path.c_str());
  else ::unlink(path.c_str());
}

// Writes, sets the permissions and puts the file in path's place.
int fillAndReplace(PendingFile* file, const std::string& path, mode_t mode, const WriteFileContents& write) {
  if (int err = write(file->fd)) return err;
  if (int err = SetPermissionBits(file->fd, mode)) return err;
  return ReplaceWithPendingFile(file, path);
}

// Copies the size bytes of from into to; EIO when from ends sooner (it
// was cut meanwhile), 0 or an errno value.
int copyBytes(int from, int to, off_t size) {
  std::vector<char> buffer(kCopyChunkBytes);
  for (off_t left = size; left > 0;) {
    ssize_t got = ::read(from, buffer.data(), size_t(std::min<off_t>(left, off_t(buffer.size()))));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? errno : EIO;
    if (int err = WriteAllBytes(to, buffer.data(), size_t(got))) return err;
    left -= got;
  }
  return 0;
}

}  // namespace

int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that rename: a hard link refuses a taken name too.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());  // should this fail, the file merely keeps a second name
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  // Nor hard links (FAT through FUSE): an exclusive create reserves the
  // name, and the rename takes the place of that reservation.
  struct stat reservation;
  if (int err = reserveName(from, to, &reservation)) return err;
  int err = holdsReservation(to, reservation) ? 0 : EEXIST;
  if (err == 0 && ::rename(from.c_str(), to.c_str()) != 0) err = errno;
  if (err != 0) dropReservation(to, reservation);
  return err;
}

int OpenPendingFile(const std::string& folder, PendingFile* file) {
  file->folder = folder;
  file->temporary.clear();
  file->fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (file->fd >= 0) return 0;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  file->fd = OpenTemporaryFile(folder, &file->temporary);
  return file->fd >= 0 ? 0 : errno;
}

int NamePendingFile(PendingFile* file, const std::string& path) {
  if (int err = flush(file->fd)) return err;
  if (file->temporary.empty()) return linkUnnamed(file->fd, path);
  if (int err = RenameWithoutReplacing(file->temporary, path)) return err;
  file->temporary.clear();
  return 0;
}

int ReplaceWithPendingFile(PendingFile* file, const std::string& path) {
  if (int err = flush(file->fd)) return err;
  if (file->temporary.empty()) {
    if (int err = nameForRename(file)) return err;
  }
  if (::rename(file->temporary.c_str(), path.c_str()) != 0) return errno;
  file->temporary.clear();
  return 0;
}

void DiscardPendingFile(PendingFile* file) {
  if (!file->temporary.empty()) ::unlink(file->temporary.c_str());
  file->temporary.clear();
  if (file->fd >= 0) ::close(std::exchange(file->fd, -1));
}

int WriteAllBytes(int fd, const void* bytes, size_t count) {
  if (FileWriteMustFail()) return EIO;
  return WriteAllBytesUncounted(fd, bytes, count);
}

int WriteAllBytesUncounted(int fd, const void* bytes, size_t count) {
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
  if (int err = permissionsFor(path, &mode)) return err;
  PendingFile file;
  if (int err = OpenPendingFile(folderOf(path), &file)) return err;
  if (int err = fillAndReplace(&file, path, mode, write)) {
    DiscardPendingFile(&file);
    return err;
  }
  if (newFd) *newFd = std::exchange(file.fd, -1);
  DiscardPendingFile(&file);
  return 0;
}

int CopyFileAsNew(const std::string& from, const std::string& to) {
  int source = -1;
  struct stat info;
  int err = OpenPlainFile(from.c_str(), O_RDONLY | O_NOFOLLOW, &source, &info);
  if (err == kNotAPlainFile) return EINVAL;
  if (err != 0) return err;
  PendingFile copy;
  err = OpenPendingFile(folderOf(to), &copy);
  if (err == 0) err = copyBytes(source, copy.fd, info.st_size);
  if (err == 0) err = NamePendingFile(&copy, to);
  DiscardPendingFile(&copy);
  ::close(source);
  return err;
}
