/*
 * Keeps one process-wide chain of open resource files and forks and serves lookups, additions and
 * removals from their maps in memory. Opening fills a map, and a body goes into a handle when it
 * is first asked for. An added resource has its body only in its handle until a write; the others
 * can be read again from the descriptor or the fork's bytes. Writing lays out a complete new file,
 * sends new and old bodies through one sink, and moves the map to the new offsets only after the
 * replacement has succeeded. Results travel through the shared last error.
 */
#include "platform/resources/Resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory/MacMemory.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileManager.h"
#include "platform/files/Forks.h"
#include "platform/files/PlainFiles.h"
#include "platform/files/Sidecar.h"
#include "platform/resources/ResourceFileFormat.h"

namespace {

// Resource attribute: added and not yet written, so the body is in the handle.
constexpr uint8 resChanged = 0x02;

// While resChanged is set, handle is non-null and entry.size is still 0, because the length is
// taken from the handle at write time. Without the flag, handle may be null, meaning not loaded.
struct Resource {
  ResourceEntry entry;      // dataOffset and size describe the copy on disk
  Handle handle = nullptr;  // loaded body, owned by the map
};

// Bytes come from fd when isFork is false and from forkBytes when it is true; readBytes hides the
// difference. There is no destructor that closes fd, so whoever drops an OpenFile must close it
// first.
struct OpenFile {
  ResFileRefNum refNum = 0;
  std::string path;  // the resource file, or the item whose resource fork it is
  bool isFork = false;
  int fd = -1;                    // a resource file as last read or written
  std::vector<uint8_t> forkBytes;  // a resource fork as last read or written
  dev_t device = 0;
  ino_t inode = 0;
  bool writable = false;
  bool changed = false;  // resources added or removed since the last write
  uint16 mapAttributes = 0;
  uint32 dataAreaStart = 0;
  std::vector<Resource> resources;  // grouped by type
};

// The files are held by pointer so that an OpenFile keeps its address when the chain grows or
// shrinks. A current of 0 matches no file in the chain.
struct Manager {
  std::vector<std::unique_ptr<OpenFile>> chain;  // oldest first
  ResFileRefNum current = 0;
  OSErr lastError = noErr;
};

Manager& manager() {
  static Manager* shared = new Manager;  // lives for the whole process
  return *shared;
}

OSErr setError(OSErr err) { return manager().lastError = err; }

// Zero maps to noErr, so a caller can pass on a result without testing it first.
OSErr errorFromErrno(int err) {
  switch (err) {
    case 0: return noErr;
    case ENOENT: case ENOTDIR: return fnfErr;
    case EACCES: case EPERM: case EROFS: return permErr;
    case ENOSPC: case EFBIG: case EDQUOT: return dskFulErr;
    case EMFILE: case ENFILE: return tmfoErr;
    case EISDIR: return notAFileErr;
    default: return ioErr;
  }
}

// Reads exactly count bytes at offset: 0, an errno value, or EIO when the
// file ends first.
int readAt(int fd, uint64_t offset, size_t count, uint8_t* into) {
  // pread may return fewer bytes than asked for, so the loop goes on from where it stopped. It
  // takes an explicit offset and leaves the descriptor's own position alone.
  while (count > 0) {
    ssize_t n = ::pread(fd, into, count, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    into += n;
    offset += uint64_t(n);
    count -= size_t(n);
  }
  return 0;
}

OpenFile* fileByRef(ResFileRefNum refNum) {
  for (auto& file : manager().chain)
    if (file->refNum == refNum) return file.get();
  return nullptr;
}

// isFork is part of the identity: the same disk file can be open once as a resource file and once
// for its resource fork, as two separate maps.
OpenFile* fileByIdentity(dev_t device, ino_t inode, bool isFork) {
  for (auto& file : manager().chain)
    if (file->device == device && file->inode == inode && file->isFork == isFork) return file.get();
  return nullptr;
}

// Reads exactly count bytes of the open file at offset: 0 or an errno value.
int readBytes(const OpenFile& file, uint64_t offset, size_t count, uint8_t* into) {
  if (!file.isFork) return readAt(file.fd, offset, count, into);
  // The offset is tested first so that the subtraction cannot wrap around. With 100 bytes held,
  // offset 90 and count 20 fail because 20 exceeds the remaining 10.
  if (offset > file.forkBytes.size() || count > file.forkBytes.size() - offset) return EIO;
  std::copy_n(file.forkBytes.begin() + std::ptrdiff_t(offset), count, into);
  return 0;
}

// Where a new file's bytes go, in order: 0 or an errno value.
using ByteSink = std::function<int(const void* bytes, size_t count)>;

ResFileRefNum unusedRefNum() {
  // Gives the lowest free number, so the number of a closed file is used again. The counter is an
  // int because an int16 could never pass INT16_MAX and end the loop.
  for (int refNum = 1; refNum <= INT16_MAX; ++refNum)
    if (!fileByRef(ResFileRefNum(refNum))) return ResFileRefNum(refNum);
  return -1;
}

struct Located {
  OpenFile* file = nullptr;
  std::vector<Resource>::iterator resource;
};

// The open file and resource a handle belongs to; file is null when none.
Located locate(Handle handle) {
  // Resources not loaded have a null handle, so without this test a null argument would match the
  // first of them.
  if (handle)
    for (auto& file : manager().chain)
      for (auto r = file->resources.begin(); r != file->resources.end(); ++r)
        if (r->handle == handle) return {file.get(), r};
  return {};
}

Resource* findIn(OpenFile& file, ResType type, int16 id) {
  for (Resource& resource : file.resources)
    if (resource.entry.type == type && resource.entry.id == id) return &resource;
  return nullptr;
}

bool isChanged(const Resource& resource) { return resource.entry.attributes & resChanged; }

// Leaves resource.handle untouched unless the whole body was read, so a failed load can be tried
// again later.
Handle load(OpenFile& file, Resource& resource) {
  setError(noErr);
  if (resource.handle) return resource.handle;
  Handle handle = NewHandle(int32(resource.entry.size));
  if (!handle) {
    setError(memFullErr);
    return nullptr;
  }
  // The 4 skips the length word in front of the body. With the data area at 256 and a dataOffset
  // of 0, the body starts at 260.
  uint64_t body = uint64_t(file.dataAreaStart) + resource.entry.dataOffset + 4;
  if (readBytes(file, body, resource.entry.size, reinterpret_cast<uint8_t*>(*handle)) != 0) {
    DisposeHandle(handle);
    setError(mapReadErr);
    return nullptr;
  }
  resource.handle = handle;
  return handle;
}

// Searches from the current file back to the oldest, or the current only.
Handle getResource(ResType type, int16 id, bool searchOlder) {
  Manager& m = manager();
  auto current = std::find_if(m.chain.begin(), m.chain.end(),
                              [&](const auto& file) { return file->refNum == m.current; });
  // With files 1, 2 and 3 open and 2 current, this looks in 2, then 1, and not in 3. When current
  // is 0 the search starts at end() and finds nothing. A resource that is found but fails to load
  // ends the search with load's error; older files are not tried.
  for (auto file = current; file != m.chain.end();) {
    if (Resource* resource = findIn(**file, type, id)) return load(**file, *resource);
    // Stop at the oldest file before stepping back, since an iterator must not move before
    // begin().
    if (!searchOlder || file == m.chain.begin()) break;
    --file;
  }
  setError(resNotFound);
  return nullptr;
}

OSErr readContents(OpenFile& file, uint64_t fileSize) {
  ResourceFileContents contents;
  auto read = [&](uint64_t offset, size_t count, uint8_t* into) { return readBytes(file, offset, count, into) == 0; };
  OSErr err = ReadResourceFile(read, fileSize, &contents);
  if (err != noErr) return err;
  file.mapAttributes = contents.mapAttributes;
  file.dataAreaStart = contents.dataAreaStart;
  for (ResourceEntry& entry : contents.entries) {
    // A stored 0x22 becomes 0x20. If the bit stayed set, writeBody would take the body from a
    // handle that was never loaded.
    entry.attributes &= uint8(~resChanged);  // nothing read is pending
    file.resources.push_back(Resource{std::move(entry), nullptr});
  }
  return noErr;
}

// Takes over fd and closes it; -1 means there is none to close. The returned -1 is the answer of
// the open calls themselves.
ResFileRefNum failOpen(int fd, OSErr err) {
  if (fd >= 0) ::close(fd);
  setError(err);
  return -1;
}

// A file open for writing also serves a read-only request. No count of opens is kept, so a single
// CloseResFile closes the file for everyone who opened it.
ResFileRefNum useAgain(OpenFile& file, int8 permission) {
  if (permission == fsRdWrPerm && !file.writable) return failOpen(-1, opWrErr);
  manager().current = file.refNum;
  setError(noErr);
  return file.refNum;
}

std::unique_ptr<OpenFile> newOpenFile(const std::string& path, const struct stat& status, int8 permission) {
  auto file = std::make_unique<OpenFile>();
  file->path = path;
  file->device = status.st_dev;
  file->inode = status.st_ino;
  file->writable = permission == fsRdWrPerm;
  return file;
}

// Reads the map of a newly opened file and makes it the current one. An
// empty resource fork opened for writing starts as an empty map.
ResFileRefNum addToChain(std::unique_ptr<OpenFile> file, uint64_t size) {
  ResFileRefNum refNum = unusedRefNum();
  if (refNum < 0) return failOpen(file->fd, tmfoErr);
  file->refNum = refNum;
  // Only a writable fork may be empty; an empty plain file still goes through readContents. The
  // changed flag stays false, so closing without adding anything writes nothing.
  bool startsEmpty = file->isFork && file->writable && size == 0;
  if (!startsEmpty) {
    if (OSErr err = readContents(*file, size)) return failOpen(file->fd, err);
  }
  // The file joins the chain only after its map has been read, so a failed open leaves the chain
  // and the current file as they were.
  manager().chain.push_back(std::move(file));
  manager().current = refNum;
  setError(noErr);
  return refNum;
}

// The item's resource fork, read whole through the File Manager; opening it
// for writing makes it when missing.
OSErr readWholeFork(const FSRef* ref, int8 permission, std::vector<uint8_t>* bytes) {
  FSIORefNum fork = 0;
  if (OSErr err = FSOpenFork(ref, ForkKind::resource, permission, &fork)) return err;
  int64_t size = 0;
  OSErr err = FSGetForkSize(fork, &size);
  if (!err) bytes->resize(size_t(size));
  if (!err && size > 0) err = FSReadFork(fork, fsFromStart, 0, uint32(size), bytes->data(), nullptr);
  // The fork is closed even when sizing or reading failed, and the earlier error wins over one
  // from closing.
  OSErr closed = FSCloseFork(fork);
  return err ? err : closed;
}

Resource addedResource(Handle data, ResType type, int16 id, ConstStr255Param name) {
  Resource added;
  added.entry.type = type;
  added.entry.id = id;
  added.entry.hasName = name && name[0] > 0;
  if (added.entry.hasName) added.entry.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  added.entry.attributes = resChanged;
  added.handle = data;
  return added;
}

// After the last resource of the type, so that types stay grouped; new
// types go at the end.
std::vector<Resource>::iterator insertionPoint(OpenFile& file, ResType type) {
  auto sameType = std::find_if(file.resources.rbegin(), file.resources.rend(),
                               [&](const Resource& r) { return r.entry.type == type; });
  // base() of a reverse iterator points just after the element found. For types A, A, B and a new
  // A, the match is index 1 and the insertion point index 2, before B.
  return sameType == file.resources.rend() ? file.resources.end() : sameType.base();
}

// What will be written: sizes of added resources from their handles.
std::vector<ResourceEntry> entriesToWrite(const OpenFile& file) {
  std::vector<ResourceEntry> entries;
  for (const Resource& resource : file.resources) {
    entries.push_back(resource.entry);
    // The handle is measured at each write because its owner may have resized it since
    // AddResource.
    if (isChanged(resource)) entries.back().size = uint32(GetHandleSize(resource.handle));
    // Clearing the bit here keeps it out of the written map, and once adoptWrittenMap copies these
    // entries back the resources count as stored.
    entries.back().attributes &= uint8(~resChanged);
  }
  return entries;
}

int copyFromFile(const OpenFile& from, uint64_t offset, uint64_t count, const ByteSink& to) {
  // Copies at most 64 KiB at a time: 70,004 bytes go as 65,536 and then 4,468.
  std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(count, 1 << 16)));
  while (count > 0) {
    size_t chunk = size_t(std::min<uint64_t>(count, buffer.size()));
    int err = readBytes(from, offset, chunk, buffer.data());
    if (err == 0) err = to(buffer.data(), chunk);
    if (err != 0) return err;
    offset += chunk;
    count -= chunk;
  }
  return 0;
}

// A body with its length word: from the handle when added, else copied from
// the file as it is on disk (where the length word already precedes it).
int writeBody(const OpenFile& file, const Resource& resource, uint32 size, const ByteSink& out) {
  if (!isChanged(resource))
    return copyFromFile(file, uint64_t(file.dataAreaStart) + resource.entry.dataOffset, 4 + uint64_t(size), out);
  // The length goes out big-endian: a size of 300 becomes 0, 0, 1, 44.
  const uint8_t length[4] = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
  int err = out(length, sizeof length);
  return err != 0 ? err : out(*resource.handle, size);
}

int writeContents(const OpenFile& file, const std::vector<ResourceEntry>& entries,
                  const ResourceFileLayout& layout, const ByteSink& out) {
  int err = out(layout.head.data(), layout.head.size());
  // Bodies must follow layout.order because the offsets in the map were computed for it. After the
  // first error the remaining bodies are skipped and that error is returned.
  for (size_t i : layout.order)
    if (err == 0) err = writeBody(file, file.resources[i], entries[i].size, out);
  return err != 0 ? err : out(layout.map.data(), layout.map.size());
}

ByteSink intoDescriptor(int fd) {
  return [fd](const void* bytes, size_t count) { return WriteAllBytes(fd, bytes, count); };
}

ByteSink intoMemory(std::vector<uint8_t>* memory) {
  return [memory](const void* bytes, size_t count) {
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    memory->insert(memory->end(), first, first + count);
    return 0;
  };
}

// After a successful write the map describes the new contents.
void adoptWrittenMap(OpenFile& file, const std::vector<ResourceEntry>& entries, const ResourceFileLayout& layout) {
  file.dataAreaStart = kResourceDataAreaStart;
  file.changed = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    file.resources[i].entry = entries[i];
    file.resources[i].entry.dataOffset = layout.dataOffsets[i];
  }
}

// A resource file written anew is a new file: the map now reads from it.
OSErr adoptWrittenFile(OpenFile& file, int fd, const std::vector<ResourceEntry>& entries,
                       const ResourceFileLayout& layout) {
  ::close(file.fd);
  file.fd = fd;
  adoptWrittenMap(file, entries, layout);
  struct stat written;
  if (::fstat(fd, &written) != 0) return errorFromErrno(errno);
  // The replacement has its own inode. Without recording it, opening the path again would not
  // recognise the file as already open and would add a second map for it.
  file.device = written.st_dev;
  file.inode = written.st_ino;
  return noErr;
}

OSErr writeFile(OpenFile& file) {
  std::vector<ResourceEntry> entries = entriesToWrite(file);
  std::optional<ResourceFileLayout> layout = LayOutResourceFile(entries, file.mapAttributes);
  if (!layout) return addResFailed;  // an added handle grew past the format's limits
  if (file.isFork) {
    std::vector<uint8_t> bytes;
    int err = writeContents(file, entries, *layout, intoMemory(&bytes));
    OSErr replaced = err != 0 ? errorFromErrno(err) : ReplaceResourceFork(file.path, bytes);
    if (replaced != noErr) return replaced;
    // The old fork bytes are the source of the unchanged bodies, so they are replaced only after
    // the new fork has been built and stored.
    file.forkBytes = std::move(bytes);
    adoptWrittenMap(file, entries, *layout);
    return noErr;
  }
  int fd = -1;
  auto write = [&](int out) { return writeContents(file, entries, *layout, intoDescriptor(out)); };
  int err = ReplaceFileAtomically(file.path, write, &fd);
  if (err != 0) return errorFromErrno(err);
  return adoptWrittenFile(file, fd, entries, *layout);
}

}  // namespace

ResFileRefNum OpenResourceFile(const char* posixPath, int8 permission) {
  if (!posixPath || (permission != fsRdPerm && permission != fsRdWrPerm)) return failOpen(-1, paramErr);
  int fd = -1;
  struct stat status;
  // Opened read-only even for fsRdWrPerm, since changes are written as a replacement file and not
  // through this descriptor.
  if (int err = OpenPlainFile(posixPath, O_RDONLY, &fd, &status))
    return failOpen(-1, err == kNotAPlainFile ? notAFileErr : errorFromErrno(err));
  if (OpenFile* open = fileByIdentity(status.st_dev, status.st_ino, false)) {
    ::close(fd);
    return useAgain(*open, permission);
  }
  // The descriptor says nothing about write access, so it is checked here instead of surfacing at
  // the first write.
  if (permission == fsRdWrPerm && ::access(posixPath, W_OK) != 0) return failOpen(fd, errorFromErrno(errno));
  auto file = newOpenFile(posixPath, status, permission);
  file->fd = fd;
  return addToChain(std::move(file), uint64_t(status.st_size));
}

ResFileRefNum FSOpenResFile(const FSRef* ref, int8 permission) {
  if (!ref || (permission != fsRdPerm && permission != fsRdWrPerm)) return failOpen(-1, paramErr);
  std::string path;
  if (OSErr err = ResolveFSRef(ref, &path)) return failOpen(-1, err);
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return failOpen(-1, errorFromErrno(errno));
  if (!S_ISREG(status.st_mode)) return failOpen(-1, notAFileErr);
  // Checked before the fork is read, so a second open shares the map in memory with its unwritten
  // changes.
  if (OpenFile* open = fileByIdentity(status.st_dev, status.st_ino, true)) return useAgain(*open, permission);
  auto file = newOpenFile(path, status, permission);
  file->isFork = true;
  if (OSErr err = readWholeFork(ref, permission, &file->forkBytes)) return failOpen(-1, err);
  // Taken before the call because the order in which arguments are evaluated is unspecified, and
  // file may already have been moved from.
  uint64_t size = file->forkBytes.size();
  return addToChain(std::move(file), size);
}

OSErr CreateResourceFile(const char* posixPath) {
  if (!posixPath) return setError(paramErr);
  struct stat status;
  if (::stat(posixPath, &status) == 0) return setError(S_ISREG(status.st_mode) ? noErr : notAFileErr);
  if (errno != ENOENT) return setError(errorFromErrno(errno));
  OpenFile empty;
  std::optional<ResourceFileLayout> layout = LayOutResourceFile({}, 0);  // an empty map always fits
  auto write = [&](int out) { return writeContents(empty, {}, *layout, intoDescriptor(out)); };
  return setError(errorFromErrno(ReplaceFileAtomically(posixPath, write, nullptr)));
}

void CloseResFile(ResFileRefNum refNum) {
  Manager& m = manager();
  auto closing = std::find_if(m.chain.begin(), m.chain.end(),
                              [&](const auto& file) { return file->refNum == refNum; });
  if (closing == m.chain.end()) {
    setError(resFNotFound);
    return;
  }
  OpenFile& file = **closing;
  // Writing comes before disposal because added bodies exist only in their handles.
  OSErr err = file.changed ? writeFile(file) : noErr;
  for (Resource& resource : file.resources) DisposeHandle(resource.handle);
  if (file.fd >= 0) ::close(file.fd);
  // Must run before the erase, while the neighbour can still be reached. Closing 3 in a chain of
  // 1, 2, 3 makes 2 current if 3 was; closing 2 while 3 is current changes nothing.
  if (m.current == refNum) m.current = closing == m.chain.begin() ? 0 : (*(closing - 1))->refNum;
  m.chain.erase(closing);
  setError(err);
}

void UseResFile(ResFileRefNum refNum) {
  if (refNum != 0 && !fileByRef(refNum)) {
    setError(resFNotFound);
    return;
  }
  manager().current = refNum;
  setError(noErr);
}

ResFileRefNum CurResFile() { return manager().current; }

Handle GetResource(ResType type, int16 id) { return getResource(type, id, true); }
Handle Get1Resource(ResType type, int16 id) { return getResource(type, id, false); }

void ReleaseResource(Handle resource) {
  Located at = locate(resource);
  if (!at.file) {
    setError(resNotFound);
    return;
  }
  if (isChanged(*at.resource)) {
    setError(resAttrErr);
    return;
  }
  DisposeHandle(at.resource->handle);
  // Without this, load would hand out the disposed handle instead of reading the body again.
  at.resource->handle = nullptr;
  setError(noErr);
}

int32 GetResourceSizeOnDisk(Handle resource) {
  Located at = locate(resource);
  if (!at.file || isChanged(*at.resource)) {
    setError(resNotFound);
    return -1;
  }
  setError(noErr);
  // The size recorded at the last read or write; resizing the loaded handle does not change it.
  return int32(at.resource->entry.size);
}

void AddResource(Handle data, ResType type, int16 id, ConstStr255Param name) {
  OpenFile* file = fileByRef(manager().current);
  if (!file) {
    setError(resFNotFound);
    return;
  }
  if (!file->writable) {
    setError(wrPermErr);
    return;
  }
  // A handle may belong to only one map in the whole chain, but the type and id need to be new
  // only in the current file, so it can hide a resource of an older one.
  if (!data || locate(data).file || findIn(*file, type, id)) {
    setError(addResFailed);
    return;
  }
  auto inserted = file->resources.insert(insertionPoint(*file, type), addedResource(data, type, id, name));
  // The limits depend on all entries together, so the resource is inserted first, the layout is
  // tried, and the insertion is undone on failure. Erasing the entry does not dispose the handle.
  if (!LayOutResourceFile(entriesToWrite(*file), file->mapAttributes)) {
    file->resources.erase(inserted);
    setError(addResFailed);
    return;
  }
  file->changed = true;
  setError(noErr);
}

void RemoveResource(Handle resource) {
  Located at = locate(resource);
  if (!at.file) {
    setError(rmvResFailed);
    return;
  }
  if (!at.file->writable) {
    setError(wrPermErr);
    return;
  }
  // Erasing drops only the map's entry and leaves the handle alive for the caller.
  at.file->resources.erase(at.resource);
  at.file->changed = true;
  setError(noErr);
}

void UpdateResFile(ResFileRefNum refNum) {
  OpenFile* file = fileByRef(refNum);
  if (!file) {
    setError(resFNotFound);
    return;
  }
  // A successful write clears the changed flag through adoptWrittenMap, so a second call with no
  // changes between writes nothing.
  setError(file->changed ? writeFile(*file) : noErr);
}

OSErr ResError() { return manager().lastError; }
