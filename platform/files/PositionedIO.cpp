/*
 * Runs pread and pwrite through one shared retry loop; the two directions differ there only in
 * what a transfer of 0 bytes means.
 */
#include "platform/files/PositionedIO.h"

#include <unistd.h>

#include <cerrno>

#include "platform/files/WriteFaults.h"

namespace {

// Repeats transfer (pread or pwrite) until count bytes moved, the file ends
// (a read of 0) or an error other than an interruption.
template <typename Transfer>
int transferAll(Transfer transfer, uint64_t offset, size_t count, size_t* moved, int endError) {
  *moved = 0;
  while (*moved < count) {
    // After 300 of 1000 bytes from offset 50, the next call asks for 700 at 350.
    ssize_t n = transfer(*moved, count - *moved, off_t(offset + *moved));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Without this return the loop would repeat forever, since a transfer of 0 leaves moved
    // unchanged.
    if (n == 0) return endError;
    *moved += size_t(n);
  }
  return 0;
}

}  // namespace

int ReadAt(int fd, uint64_t offset, size_t count, void* into, size_t* moved) {
  auto* bytes = static_cast<char*>(into);
  auto read = [&](size_t done, size_t left, off_t at) { return ::pread(fd, bytes + done, left, at); };
  // End of file counts as success, so only moved reveals a short read.
  return transferAll(read, offset, count, moved, 0);
}

int WriteAt(int fd, uint64_t offset, size_t count, const void* from, size_t* moved) {
  *moved = 0;
  if (FileWriteMustFail()) return EIO;
  const auto* bytes = static_cast<const char*>(from);
  auto write = [&](size_t done, size_t left, off_t at) { return ::pwrite(fd, bytes + done, left, at); };
  return transferAll(write, offset, count, moved, EIO);
}
