/*
 * Keeps the table of open forks and turns positions in a fork into offsets in a data file or a
 * sidecar. Reads, writes and size changes find the fork by number, measure its extent afresh,
 * resolve the position against that length and the mark, and only then touch the file. Because no
 * length is kept between calls, a change made through another open fork of the same file is seen.
 * The functions that take a position share one resolver, so modes and limits mean the same in
 * each.
 */
#include "platform/files/Forks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <string>

#include "platform/files/FileManager.h"
#include "platform/files/PlainFiles.h"
#include "platform/files/PosixErrors.h"
#include "platform/files/PositionedIO.h"
#include "platform/files/Sidecar.h"
#include "platform/resources/ResourceFileFormat.h"

namespace {

constexpr size_t kZeroChunkBytes = 1 << 16;

// A plain record, copied into the table once its file is open; FSCloseFork is what gives up the
// descriptor.
struct OpenFork {
  ForkKind kind = ForkKind::data;
  bool writable = false;
  int fd = -1;  // the data file or the sidecar; -1 for an empty resource fork without a sidecar
  bool pending = false;  // fd is pendingFile's: a new file that is discarded unless it was given a place
  PendingFile pendingFile;
  // Counted from the start of the fork, not of the file: for a resource fork the extent's offset
  // is added at each read or write.
  uint64_t mark = 0;
  // Goes up for a write that failed on the disk too, but not for one refused before it was tried.
  uint32 writes = 0;
};

// The map's order is what freeRefNum relies on, and its entries stay put while other forks open
// and close, so a pointer to one holds until that fork is closed.
std::map<FSIORefNum, OpenFork>& openForks() {
  static auto* forks = new std::map<FSIORefNum, OpenFork>;  // lives for the whole process
  return *forks;
}

OpenFork* forkOf(FSIORefNum refNum) {
  auto found = openForks().find(refNum);
  return found == openForks().end() ? nullptr : &found->second;
}

// The fork's length, and for a resource fork where it lies in the sidecar.
OSErr forkExtent(const OpenFork& fork, ResourceForkExtent* extent) {
  if (fork.kind == ForkKind::resource) {
    *extent = ResourceForkExtent{0, 0, 0, false};
    // Without a sidecar the extent stays at length zero, and readFork then never uses the -1
    // descriptor.
    return fork.fd < 0 ? noErr : GetResourceForkExtent(fork.fd, extent);
  }
  struct stat info;
  if (::fstat(fork.fd, &info) != 0) return OSErrFromErrno(errno);
  *extent = ResourceForkExtent{0, uint64_t(info.st_size), 0, true};
  return noErr;
}

// The position a mode and offset name.
OSErr positionOf(const OpenFork& fork, uint64_t length, uint16 mode, int64_t offset, uint64_t* position) {
  if (mode == fsAtMark) offset = 0;
  int64_t base = 0;
  switch (mode) {
    case fsFromStart: break;
    case fsFromLEOF: base = int64_t(length); break;
    case fsAtMark: case fsFromMark: base = int64_t(fork.mark); break;
    default: return paramErr;
  }
  // Both limits are tested before the sum is made, since a signed overflow would be undefined.
  if (offset < -base) return posErr;
  if (offset > INT64_MAX - base) return paramErr;
  *position = uint64_t(base + offset);
  return noErr;
}

OSErr readFork(OpenFork& fork, uint64_t at, uint32 count, uint8* buffer, uint32* actual) {
  ResourceForkExtent extent;
  if (OSErr err = forkExtent(fork, &extent)) return err;
  // The first test keeps the unsigned subtraction from wrapping when the position is past the end.
  // With length 100, position 90 and count 20, 10 bytes are read, the mark goes to 100 and the
  // answer is eofErr.
  uint32 available = at >= extent.length ? 0 : uint32(std::min<uint64_t>(count, extent.length - at));
  size_t moved = 0;
  int err = available > 0 ? ReadAt(fork.fd, extent.offset + at, available, buffer, &moved) : 0;
  *actual = uint32(moved);
  fork.mark = at + moved;
  if (err) return OSErrFromErrno(err);
  return *actual < count ? eofErr : noErr;
}

OSErr writeFork(OpenFork& fork, uint64_t at, uint32 count, const uint8* buffer, uint32* actual) {
  ResourceForkExtent extent;
  if (OSErr err = forkExtent(fork, &extent)) return err;
  bool pastTheFormat = at + count > kResourceMostFileBytes || extent.offset + at + count > UINT32_MAX;
  // Refused before any byte is written, so the mark and the write count stay as they were. Data
  // forks have no such limit here.
  if (fork.kind == ForkKind::resource && pastTheFormat) return dskFulErr;
  size_t moved = 0;
  int err = WriteAt(fork.fd, extent.offset + at, count, buffer, &moved);
  *actual = uint32(moved);
  ++fork.writes;
  fork.mark = at + moved;
  OSErr lengthErr = noErr;
  // The sidecar's recorded length grows only after the bytes are written, and only as far as they
  // reached. Writing 20 bytes at 90 in a fork of 100 makes it 110; if just 5 got through, the mark
  // is 95 and the length stays 100.
  if (fork.kind == ForkKind::resource && fork.mark > extent.length)
    lengthErr = SetResourceForkLength(fork.fd, extent, fork.mark);
  // A failed write is reported ahead of a failed length change.
  return err ? OSErrFromErrno(err) : lengthErr;
}

// Opens the data file; notAFileErr for anything but a plain file. The open
// never blocks (a FIFO or a device is refused, not waited on); blocking
// comes back only once the file is known to be plain.
OSErr openDataFile(const std::string& path, bool writable, int* fd) {
  int err = OpenPlainFile(path.c_str(), writable ? O_RDWR : O_RDONLY, fd);
  return err == kNotAPlainFile ? notAFileErr : OSErrFromErrno(err);
}

// Opens the sidecar that holds the resource fork; notAFileErr for a folder.
OSErr openResourceFork(const std::string& path, bool writable, int* fd) {
  struct stat info;
  // The file itself is checked first, because the descriptor opened next is the sidecar's and says
  // nothing of the file's type.
  if (::stat(path.c_str(), &info) != 0) return OSErrFromErrno(errno);
  if (!S_ISREG(info.st_mode)) return notAFileErr;
  return OpenResourceForkSidecar(path, writable, fd);
}

// Lengthens the data file to length with zeros written from its end.
int writeZerosUpTo(int fd, uint64_t end, uint64_t length) {
  static const char zeros[kZeroChunkBytes] = {};
  for (uint64_t at = end; at < length;) {
    size_t moved = 0;
    if (int err = WriteAt(fd, at, size_t(std::min<uint64_t>(length - at, sizeof zeros)), zeros, &moved)) return err;
    at += moved;
  }
  return 0;
}

// Sets the data file's length. On a file system that cannot set a file's
// length (FAT through FUSE refuses with EPERM) a file of that length is
// left as it is, and a shorter one gets the zeros written.
int setDataLength(int fd, uint64_t length) {
  if (::ftruncate(fd, off_t(length)) == 0) return 0;
  // Saved at once, since fstat may overwrite errno; it is also the answer when the zeros cannot
  // stand in. If a file of 100 bytes is refused with EPERM, asking for 300 writes zeros from 100
  // to 299, while asking for 50 returns EPERM.
  int refusal = errno;
  struct stat info;
  if ((refusal != EPERM && refusal != EOPNOTSUPP) || ::fstat(fd, &info) != 0 || uint64_t(info.st_size) > length)
    return refusal;
  return writeZerosUpTo(fd, uint64_t(info.st_size), length);
}

// Finds the lowest gap by walking the numbers in ascending order: with 1, 2 and 4 in use it gives
// 3. A closed fork's number is thus soon used again, and a stale copy of it may name a different
// fork.
FSIORefNum freeRefNum() {
  FSIORefNum refNum = 1;
  for (const auto& [used, fork] : openForks()) {
    if (used != refNum) break;
    ++refNum;
  }
  return refNum;
}

// Files a newly opened fork under a free reference number.
OSErr registerFork(const OpenFork& opened, FSIORefNum* refNum) {
  *refNum = freeRefNum();
  openForks()[*refNum] = opened;
  return noErr;
}

}  // namespace

OSErr FSOpenFork(const FSRef* ref, ForkKind fork, int8 permissions, FSIORefNum* refNum) {
  if (!refNum || (permissions != fsRdPerm && permissions != fsWrPerm && permissions != fsRdWrPerm)) return paramErr;
  // With fewer than 32767 forks open, the lowest free number is at most 32767, so it fits in 16
  // signed bits.
  if (openForks().size() >= size_t(INT16_MAX)) return tmfoErr;
  std::string path;
  if (OSErr err = ResolveFSRef(ref, &path)) return err;
  OpenFork opened;
  opened.kind = fork;
  opened.writable = permissions != fsRdPerm;
  OSErr err = fork == ForkKind::data ? openDataFile(path, opened.writable, &opened.fd)
                                     : openResourceFork(path, opened.writable, &opened.fd);
  if (err) return err;
  return registerFork(opened, refNum);
}

OSErr FSOpenNewFileFork(const FSRef* folder, FSIORefNum* refNum) {
  if (!refNum) return paramErr;
  if (openForks().size() >= size_t(INT16_MAX)) return tmfoErr;
  std::string path;
  if (OSErr err = ResolveFSRef(folder, &path)) return err;
  OpenFork opened;
  // The kind stays at its default, data, so reads, writes and size changes treat the pending file
  // as any data file.
  opened.writable = opened.pending = true;
  if (int err = OpenPendingFile(path, &opened.pendingFile)) return OSErrFromErrno(err);
  opened.fd = opened.pendingFile.fd;
  return registerFork(opened, refNum);
}

// The pointer leads into the table's own entry, so it must not be used after FSCloseFork on that
// number.
PendingFile* PendingFileOfFork(FSIORefNum refNum) {
  OpenFork* fork = forkOf(refNum);
  return fork && fork->pending ? &fork->pendingFile : nullptr;
}

OSErr FSCreateResourceFork(const FSRef* ref) {
  std::string path;
  if (OSErr err = ResolveFSRef(ref, &path)) return err;
  int fd = -1;
  // Opened read-only first, as a look that makes nothing. A sidecar may be there without a
  // resource fork in it, so the extent decides, not whether a descriptor came back.
  OSErr err = openResourceFork(path, false, &fd);
  ResourceForkExtent extent{0, 0, 0, false};
  if (!err && fd >= 0) err = GetResourceForkExtent(fd, &extent);
  if (fd >= 0) ::close(fd);
  if (err) return err;
  if (extent.present) return errFSForkExists;
  err = openResourceFork(path, true, &fd);
  if (fd >= 0) ::close(fd);
  return err;
}

OSErr FSReadFork(FSIORefNum refNum, uint16 positionMode, int64_t positionOffset, uint32 requestCount, void* buffer,
                 uint32* actualCount) {
  uint32 actual = 0;
  // Cleared before the checks, so a refused call reports zero bytes instead of leaving the
  // caller's old value.
  if (actualCount) *actualCount = 0;
  OpenFork* fork = forkOf(refNum);
  if (!fork) return rfNumErr;
  if (!buffer && requestCount > 0) return paramErr;
  ResourceForkExtent extent;
  uint64_t at = 0;
  if (OSErr err = forkExtent(*fork, &extent)) return err;
  if (OSErr err = positionOf(*fork, extent.length, positionMode, positionOffset, &at)) return err;
  OSErr err = readFork(*fork, at, requestCount, static_cast<uint8*>(buffer), &actual);
  if (actualCount) *actualCount = actual;
  return err;
}

OSErr FSWriteFork(FSIORefNum refNum, uint16 positionMode, int64_t positionOffset, uint32 requestCount,
                  const void* buffer, uint32* actualCount) {
  uint32 actual = 0;
  if (actualCount) *actualCount = 0;
  OpenFork* fork = forkOf(refNum);
  if (!fork) return rfNumErr;
  // Checked before the position and the buffer, so a read-only fork answers wrPermErr whatever
  // else is wrong with the call.
  if (!fork->writable) return wrPermErr;
  if (!buffer && requestCount > 0) return paramErr;
  ResourceForkExtent extent;
  uint64_t at = 0;
  if (OSErr err = forkExtent(*fork, &extent)) return err;
  if (OSErr err = positionOf(*fork, extent.length, positionMode, positionOffset, &at)) return err;
  OSErr err = writeFork(*fork, at, requestCount, static_cast<const uint8*>(buffer), &actual);
  if (actualCount) *actualCount = actual;
  return err;
}

OSErr FSGetForkPosition(FSIORefNum refNum, int64_t* position) {
  OpenFork* fork = forkOf(refNum);
  if (!fork) return rfNumErr;
  if (!position) return paramErr;
  *position = int64_t(fork->mark);
  return noErr;
}

OSErr FSSetForkPosition(FSIORefNum refNum, uint16 positionMode, int64_t positionOffset) {
  OpenFork* fork = forkOf(refNum);
  if (!fork) return rfNumErr;
  ResourceForkExtent extent;
  if (OSErr err = forkExtent(*fork, &extent)) return err;
  // The resolver writes straight into the mark, which is sound because it has read the old mark by
  // then and writes only on success.
  return positionOf(*fork, extent.length, positionMode, positionOffset, &fork->mark);
}

OSErr FSGetForkSize(FSIORefNum refNum, int64_t* size) {
  OpenFork* fork = forkOf(refNum);
  if (!fork) return rfNumErr;
  if (!size) return paramErr;
  ResourceForkExtent extent;
  if (OSErr err = forkExtent(*fork, &extent)) return err;
  *size = int64_t(extent.length);
  return noErr;
}

OSErr FSSetForkSize(FSIORefNum refNum, uint16 positionMode, int64_t positionOffset) {
  OpenFork* fork = forkOf(refNum);
  if (!fork) return rfNumErr;
  if (!fork->writable) return wrPermErr;
  ResourceForkExtent extent;
  uint64_t length = 0;
  if (OSErr err = forkExtent(*fork, &extent)) return err;
  // The new length is resolved against the old one: fsFromLEOF with -10 on 100 bytes gives 90, and
  // a mark at 95 then moves to 90.
  if (OSErr err = positionOf(*fork, extent.length, positionMode, positionOffset, &length)) return err;
  if (fork->kind == ForkKind::resource) {
    if (OSErr err = SetResourceForkLength(fork->fd, extent, length)) return err;
  } else if (int err = setDataLength(fork->fd, length)) {
    return OSErrFromErrno(err);
  }
  fork->mark = std::min(fork->mark, length);
  return noErr;
}

OSErr FSCloseFork(FSIORefNum refNum) {
  OpenFork* fork = forkOf(refNum);
  if (!fork) return rfNumErr;
  int err = 0;
  if (fork->pending) DiscardPendingFile(&fork->pendingFile);
  else if (fork->fd >= 0 && ::close(fork->fd) != 0) err = errno;
  // The entry goes even when close failed, so the number is freed and the descriptor is not closed
  // a second time; the error is still returned.
  openForks().erase(refNum);
  return OSErrFromErrno(err);
}

uint32 ForkWriteCount(FSIORefNum refNum) {
  const OpenFork* fork = forkOf(refNum);
  return fork ? fork->writes : 0;
}

size_t OpenForkCount() { return openForks().size(); }
