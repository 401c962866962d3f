#include "platform/files/Sidecar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/files/AppleDouble.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/PositionedIO.h"
#include "platform/files/PlainFiles.h"
#include "platform/files/PosixErrors.h"
#include "platform/resources/ResourceFileFormat.h"

namespace {

using Entries = std::vector<AppleDoubleEntry>;
using EntryBodies = std::vector<std::pair<uint32, std::vector<uint8>>>;

// Reads exactly count bytes at offset.
bool readAt(int fd, uint64_t offset, size_t count, uint8* into) {
  size_t moved = 0;
  return ReadAt(fd, offset, count, into, &moved) == 0 && moved == count;
}

// Writes exactly count bytes at offset; 0 or an errno value.
int writeAt(int fd, uint64_t offset, size_t count, const uint8* bytes) {
  size_t moved = 0;
  return WriteAt(fd, offset, count, bytes, &moved);
}

// The sidecar's size and entry table; ioErr when it is damaged.
OSErr readTable(int fd, uint64_t* size, Entries* entries) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return OSErrFromErrno(errno);
  *size = uint64_t(info.st_size);
  auto read = [fd](uint64_t offset, size_t count, uint8* into) { return readAt(fd, offset, count, into); };
  return ReadAppleDoubleEntries(read, *size, entries) ? noErr : ioErr;
}

// Opens the item's sidecar; fd -1 and noErr when there is none (also when
// the item's name is too long to have one and only reading is asked for).
// The open never blocks and never follows a link: a sidecar that is not a
// plain file (a link, a FIFO, a device, a socket, a folder) is damaged.
OSErr openSidecar(const std::string& itemPath, int flags, int* fd) {
  int err = OpenPlainFile(SidecarPath(itemPath).c_str(), flags | O_NOFOLLOW, fd);
  bool cannotExist = err == ENAMETOOLONG && (flags & O_ACCMODE) == O_RDONLY;
  if (err == 0 || err == ENOENT || cannotExist) return noErr;
  bool notAFile = err == kNotAPlainFile || err == ELOOP || err == EISDIR;
  return notAFile ? ioErr : OSErrFromErrno(err);
}

// The bytes of one entry.
OSErr readBody(int fd, const AppleDoubleEntry& entry, std::vector<uint8>* body) {
  body->resize(entry.length);
  return readAt(fd, entry.offset, body->size(), body->data()) ? noErr : ioErr;
}

// Every entry of an existing sidecar, laid out anew: Finder information
// first (at least its 32 bytes), the entries we do not know in their order,
// the resource fork last.
OSErr collectForNewLayout(int fd, const Entries& entries, EntryBodies* bodies) {
  std::vector<uint8> finderInfo(kAppleDoubleFinderInfoLength, 0), resourceFork, body;
  EntryBodies others;
  for (const AppleDoubleEntry& entry : entries) {
    if (OSErr err = readBody(fd, entry, &body)) return err;
    if (entry.id == kAppleDoubleFinderInfo && body.size() >= finderInfo.size()) {
      finderInfo = body;
    } else if (entry.id == kAppleDoubleFinderInfo) {
      std::copy(body.begin(), body.end(), finderInfo.begin());
    } else if (entry.id == kAppleDoubleResourceFork) {
      resourceFork = body;
    } else {
      others.emplace_back(entry.id, body);
    }
  }
  bodies->clear();
  bodies->emplace_back(kAppleDoubleFinderInfo, std::move(finderInfo));
  for (auto& other : others) bodies->push_back(std::move(other));
  bodies->emplace_back(kAppleDoubleResourceFork, std::move(resourceFork));
  return noErr;
}

// Replaces the sidecar whole with the given entries.
OSErr writeSidecar(const std::string& itemPath, const EntryBodies& bodies) {
  std::vector<uint8> bytes = LayOutAppleDouble(bodies);
  auto write = [&bytes](int fd) { return WriteAllBytes(fd, bytes.data(), bytes.size()); };
  return OSErrFromErrno(ReplaceFileAtomically(SidecarPath(itemPath), write, nullptr));
}

// Lays the item's sidecar out anew (or makes one), with finderInfo and
// resourceFork (each when given) in place of what it holds.
OSErr rewriteSidecar(const std::string& itemPath, int fd, const uint8* finderInfo,
                     const std::vector<uint8>* resourceFork = nullptr) {
  EntryBodies bodies;
  if (fd < 0) {
    bodies = {{kAppleDoubleFinderInfo, std::vector<uint8>(kAppleDoubleFinderInfoLength, 0)},
              {kAppleDoubleResourceFork, {}}};
  } else {
    uint64_t size = 0;
    Entries entries;
    if (OSErr err = readTable(fd, &size, &entries)) return err;
    if (OSErr err = collectForNewLayout(fd, entries, &bodies)) return err;
  }
  if (finderInfo) std::memcpy(bodies.front().second.data(), finderInfo, 16);
  if (resourceFork) bodies.back().second = *resourceFork;
  return writeSidecar(itemPath, bodies);
}

// True when the resource fork is the sidecar's last entry, at its end.
bool resourceForkIsLast(int fd) {
  uint64_t size = 0;
  Entries entries;
  if (readTable(fd, &size, &entries) != noErr) return false;
  const AppleDoubleEntry* fork = FindAppleDoubleEntry(entries, kAppleDoubleResourceFork);
  return fork && uint64_t(fork->offset) + fork->length == size;
}

// Closes a descriptor that may be -1.
void closeIfOpen(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

std::string SidecarPath(const std::string& itemPath) {
  size_t slash = itemPath.rfind('/');
  return itemPath.substr(0, slash + 1) + "._" + itemPath.substr(slash + 1);
}

bool IsSidecarName(std::string_view name) { return name.size() >= 2 && name.substr(0, 2) == "._"; }

OSErr ReadSidecarFinderInfo(const std::string& itemPath, FileInfo* info) {
  int fd = -1;
  if (OSErr err = openSidecar(itemPath, O_RDONLY, &fd)) return err;
  uint8 bytes[16] = {};
  OSErr err = noErr;
  if (fd >= 0) {
    uint64_t size = 0;
    Entries entries;
    err = readTable(fd, &size, &entries);
    const AppleDoubleEntry* entry = FindAppleDoubleEntry(entries, kAppleDoubleFinderInfo);
    if (!err && entry && entry->length >= sizeof bytes && !readAt(fd, entry->offset, sizeof bytes, bytes)) err = ioErr;
    ::close(fd);
  }
  if (!err) *info = FileInfoFromBytes(bytes);
  return err;
}

OSErr WriteSidecarFinderInfo(const std::string& itemPath, const FileInfo& info) {
  uint8 bytes[16];
  FileInfoToBytes(info, bytes);
  int fd = -1;
  if (OSErr err = openSidecar(itemPath, O_RDWR, &fd)) return err;
  if (fd < 0 && std::all_of(bytes, bytes + 16, [](uint8 b) { return b == 0; })) return noErr;
  OSErr err = noErr;
  uint64_t size = 0;
  Entries entries;
  const AppleDoubleEntry* entry = nullptr;
  if (fd >= 0) {
    err = readTable(fd, &size, &entries);
    entry = FindAppleDoubleEntry(entries, kAppleDoubleFinderInfo);
  }
  bool inPlace = entry && entry->length >= sizeof bytes;
  if (!err && inPlace) err = OSErrFromErrno(writeAt(fd, entry->offset, sizeof bytes, bytes));
  else if (!err) err = rewriteSidecar(itemPath, fd, bytes);
  closeIfOpen(fd);
  return err;
}

OSErr OpenResourceForkSidecar(const std::string& itemPath, bool forWriting, int* fd) {
  *fd = -1;
  int flags = forWriting ? O_RDWR : O_RDONLY;
  if (OSErr err = openSidecar(itemPath, flags, fd)) return err;
  if (!forWriting) {
    ResourceForkExtent extent;
    OSErr damaged = *fd >= 0 ? GetResourceForkExtent(*fd, &extent) : noErr;
    if (damaged) closeIfOpen(std::exchange(*fd, -1));
    return damaged;
  }
  if (*fd >= 0 && resourceForkIsLast(*fd)) return noErr;
  OSErr err = rewriteSidecar(itemPath, *fd, nullptr);
  closeIfOpen(*fd);
  *fd = -1;
  if (err) return err;
  if (OSErr reopen = openSidecar(itemPath, flags, fd)) return reopen;
  return *fd >= 0 ? noErr : fnfErr;
}

OSErr GetResourceForkExtent(int fd, ResourceForkExtent* extent) {
  uint64_t size = 0;
  Entries entries;
  if (OSErr err = readTable(fd, &size, &entries)) return err;
  const AppleDoubleEntry* fork = FindAppleDoubleEntry(entries, kAppleDoubleResourceFork);
  if (!fork) {
    *extent = ResourceForkExtent{size, 0, 0, false};
    return noErr;
  }
  *extent = ResourceForkExtent{fork->offset, fork->length, AppleDoubleLengthFieldOffset(size_t(fork - entries.data())),
                               true};
  return noErr;
}

OSErr SetResourceForkLength(int fd, const ResourceForkExtent& extent, uint64_t length) {
  if (!extent.present) return ioErr;
  if (length > kResourceMostFileBytes || extent.offset + length > UINT32_MAX) return dskFulErr;
  if (::ftruncate(fd, off_t(extent.offset + length)) != 0) return OSErrFromErrno(errno);
  uint8 field[4];
  PutBigEndian32(uint32(length), field);
  return OSErrFromErrno(writeAt(fd, extent.lengthField, sizeof field, field));
}

OSErr ReplaceResourceFork(const std::string& itemPath, const std::vector<uint8>& bytes) {
  int fd = -1;
  if (OSErr err = openSidecar(itemPath, O_RDONLY, &fd)) return err;
  OSErr err = rewriteSidecar(itemPath, fd, nullptr, &bytes);
  closeIfOpen(fd);
  return err;
}

OSErr MoveSidecar(const std::string& fromItem, const std::string& toItem) {
  if (::rename(SidecarPath(fromItem).c_str(), SidecarPath(toItem).c_str()) == 0) return noErr;
  if (errno != ENOENT) return OSErrFromErrno(errno);
  return RemoveSidecar(toItem);
}

OSErr RemoveSidecar(const std::string& itemPath) {
  if (::unlink(SidecarPath(itemPath).c_str()) == 0 || errno == ENOENT) return noErr;
  return OSErrFromErrno(errno);
}
