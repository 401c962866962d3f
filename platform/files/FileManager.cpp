/*
 * Implements file references as absolute paths that are checked against the disk on use. A call
 * resolves its reference to a path, builds a child or sibling path from a name made fit for the
 * disk, performs the system call, and then brings the item's sidecar into line. Errors come back
 * as File Manager codes, mostly translated from errno, which therefore has to be read before
 * another system call can change it. Creation and renaming are shared templates and helpers, with
 * the public calls choosing the variant.
 */
#include "platform/files/FileManager.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/files/AtomicFile.h"
#include "platform/files/ClassicFileRefs.h"
#include "platform/files/PosixErrors.h"
#include "platform/files/Sidecar.h"
#include "platform/files/UTCDateTime.h"

namespace {

// The name as stored on disk: '/' becomes ':'. bdNamErr for a name the
// system cannot take or a sidecar's name; ':' is not allowed, as on the
// platform, so that every stored name reads back as it was given.
OSErr diskNameFor(std::string_view name, std::string* disk) {
  bool reserved = name.empty() || name == "." || name == ".." || IsSidecarName(name);
  // The view is given its length of 2 because the NUL would otherwise end the literal and go
  // unchecked. NAME_MAX is compared with bytes of UTF-8, not characters.
  bool unstorable = name.size() > NAME_MAX || name.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos;
  if (reserved || unstorable) return bdNamErr;
  disk->assign(name);
  // "AC/DC" is stored as "AC:DC". As ':' was refused above, UnicodeNameOf can turn every ':' back
  // without ambiguity.
  std::replace(disk->begin(), disk->end(), '/', ':');
  return noErr;
}

// "/a/b" gives "/a", while "/a" and "/" both give "/". The path must hold a slash, as resolved
// references do.
std::string parentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leafOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The folder a reference names; dirNFErr when it is not a folder, a
// symbolic link to one included: nothing is made or found through a link.
OSErr resolveFolder(const FSRef* parent, std::string* folder) {
  if (OSErr err = ResolveFSRef(parent, folder)) return err == fnfErr ? dirNFErr : err;
  struct stat info;
  // ResolveFSRef follows links when it checks that the item exists, so the link itself has to be
  // looked at here with lstat.
  if (::lstat(folder->c_str(), &info) != 0) return OSErrFromErrno(errno);
  return S_ISDIR(info.st_mode) ? noErr : dirNFErr;
}

// The path that name would have in the folder parent.
OSErr childPath(const FSRef* parent, std::string_view name, std::string* path) {
  std::string folder, disk;
  if (OSErr err = resolveFolder(parent, &folder)) return err;
  if (OSErr err = diskNameFor(name, &disk)) return err;
  *path = JoinItemPath(folder, disk);
  return noErr;
}

// Makes a file or folder at path with make (0 or an errno value), clears a
// stale sidecar, and answers its reference and classic reference.
template <typename Make>
OSErr createItem(const FSRef* parent, std::string_view name, FSRef* newRef, FSSpec* newSpec, Make make) {
  std::string path;
  if (OSErr err = childPath(parent, name, &path)) return err;
  // Made before the item, so that a name Mac Roman cannot hold fails while the folder is still
  // untouched.
  if (newSpec) {
    if (OSErr err = MakeFSSpec(parentOf(path), std::string(name), newSpec)) return err;
  }
  if (int err = make(path)) return OSErrFromErrno(err);
  // Cleared after make has succeeded: make fails on a name that is taken, so a sidecar found now
  // is a leftover. Clearing it earlier could strip an existing item of its Finder information.
  if (OSErr err = RemoveSidecar(path)) {
    ::remove(path.c_str());
    return err;
  }
  return newRef ? FSRefForPath(path, newRef) : noErr;
}

int makeFile(const std::string& path) {
  // O_EXCL turns a name that is already taken, even by a dangling link, into EEXIST instead of
  // opening what is there.
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

// The item's catalog fields from the system and its sidecar.
OSErr fillCatalogInfo(const std::string& path, const struct stat& item, FSCatalogInfoBitmap which,
                      FSCatalogInfo* info) {
  bool folder = S_ISDIR(item.st_mode);
  if (which & kFSCatInfoNodeFlags) info->nodeFlags = folder ? kFSNodeIsDirectoryMask : 0;
  if (which & kFSCatInfoContentMod) info->contentModDate = UTCDateTimeFromTimespec(item.st_mtim);
  if (which & kFSCatInfoDataSizes) info->dataLogicalSize = folder ? 0 : uint64_t(item.st_size);
  if (which & kFSCatInfoFinderInfo) {
    FileInfo finderInfo{};
    if (OSErr err = ReadSidecarFinderInfo(path, &finderInfo)) return err;
    std::memcpy(info->finderInfo, &finderInfo, sizeof finderInfo);
  }
  if (which & kFSCatInfoRsrcSizes) {
    int fd = -1;
    ResourceForkExtent extent{0, 0, 0, false};
    // Folders skip the fork and report a length of 0. Success with fd still at -1 also leaves the
    // zero extent, and the descriptor is closed before the error is looked at so that no path
    // leaks it.
    OSErr err = folder ? noErr : OpenResourceForkSidecar(path, false, &fd);
    if (!err && fd >= 0) err = GetResourceForkExtent(fd, &extent);
    if (fd >= 0) ::close(fd);
    if (err) return err;
    info->rsrcLogicalSize = extent.length;
  }
  return noErr;
}

}  // namespace

std::string UnicodeNameOf(std::string diskName) {
  std::replace(diskName.begin(), diskName.end(), ':', '/');
  return diskName;
}

std::string JoinItemPath(const std::string& folder, const std::string& diskName) {
  // The root already ends in a slash; without this case its items would become "//name", which no
  // longer compares equal to the resolved path in renameItem.
  return folder == "/" ? "/" + diskName : folder + "/" + diskName;
}

OSErr ResolveFSRef(const FSRef* ref, std::string* path) {
  if (!ref) return paramErr;
  size_t length = strnlen(ref->path, sizeof ref->path);
  // A zero-filled record has length 0, and a length equal to the array's size means that no NUL
  // was found; neither can be used as a path.
  if (length == 0 || length == sizeof ref->path || ref->path[0] != '/') return errFSBadFSRef;
  std::string named(ref->path, length);
  struct stat info;
  if (::stat(named.c_str(), &info) != 0) return OSErrFromErrno(errno);
  *path = named;
  return noErr;
}

OSErr FSRefForPath(const std::string& path, FSRef* ref) {
  if (!ref) return paramErr;
  if (path.empty() || path[0] != '/') return errFSBadFSRef;
  // The longest path accepted is 4095 bytes, which leaves one for the NUL.
  if (path.size() >= sizeof ref->path) return bdNamErr;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return OSErrFromErrno(errno);
  // Clears the tail as well, so references to the same path are equal byte for byte and carry
  // nothing of an earlier, longer path.
  std::memset(ref, 0, sizeof *ref);
  std::memcpy(ref->path, path.c_str(), path.size() + 1);
  return noErr;
}

OSErr FSRefMakePath(const FSRef* ref, char* path, uint32 maxPathSize) {
  if (!path) return paramErr;
  std::string resolved;
  if (OSErr err = ResolveFSRef(ref, &resolved)) return err;
  // With a maxPathSize of 10, a path of 9 bytes fits and one of 10 is refused, since the NUL needs
  // a place.
  if (resolved.size() >= maxPathSize) return paramErr;
  std::memcpy(path, resolved.c_str(), resolved.size() + 1);
  return noErr;
}

OSErr FSPathMakeRef(const char* path, FSRef* ref, Boolean* isDirectory) {
  if (!path || !ref) return paramErr;
  // realpath allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> absolute(::realpath(path, nullptr), std::free);
  if (!absolute) return OSErrFromErrno(errno);
  if (OSErr err = FSRefForPath(absolute.get(), ref)) return err;
  struct stat info;
  if (isDirectory) *isDirectory = ::stat(absolute.get(), &info) == 0 && S_ISDIR(info.st_mode);
  return noErr;
}

OSErr FSMakeFSRefUnicode(const FSRef* parent, std::string_view name, FSRef* ref) {
  if (!ref) return paramErr;
  std::string path;
  // Looking up a sidecar's name answers as if nothing were there, whereas creating or renaming to
  // one is a bad name.
  if (OSErr err = childPath(parent, name, &path)) return err == bdNamErr && IsSidecarName(name) ? fnfErr : err;
  return FSRefForPath(path, ref);
}

OSErr FSCreateFileUnicode(const FSRef* parent, std::string_view name, FSRef* newRef, FSSpec* newSpec) {
  return createItem(parent, name, newRef, newSpec, makeFile);
}

OSErr FSCreateDirectoryUnicode(const FSRef* parent, std::string_view name, FSRef* newRef, FSSpec* newSpec) {
  return createItem(parent, name, newRef, newSpec, makeFolder);
}

OSErr FSCreateTemporaryFile(const FSRef* parent, FSRef* newRef) {
  std::string folder;
  if (!newRef) return paramErr;
  if (OSErr err = resolveFolder(parent, &folder)) return err;
  std::string path;
  int fd = OpenTemporaryFile(folder, &path);
  if (fd < 0) return OSErrFromErrno(errno);
  ::close(fd);
  OSErr err = FSRefForPath(path, newRef);
  // The file already exists by now; if no reference can name it, for instance because its path is
  // too long, the caller could not delete it, so it goes here.
  if (err) ::unlink(path.c_str());
  return err;
}

OSErr FSDeleteObject(const FSRef* ref) {
  std::string path;
  if (OSErr err = ResolveFSRef(ref, &path)) return err;
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return OSErrFromErrno(errno);
  // The type comes from lstat, so a link to a folder is unlinked itself and its target stays.
  int removed = S_ISDIR(info.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
  // POSIX lets rmdir report a folder that is not empty as either EEXIST or ENOTEMPTY; both become
  // one error, and EEXIST does not pass for a taken name.
  if (removed != 0) return OSErrFromErrno(errno == EEXIST ? ENOTEMPTY : errno);
  // Comes last, so an item that could not be deleted keeps its sidecar.
  return RemoveSidecar(path);
}

namespace {

// Moves the item at path, with its sidecar, to renamed in the same folder.
// A name that is taken is dupFNErr, also when another writer takes it at
// the same moment; with replaceFile a file holding it is replaced instead.
OSErr moveItem(const std::string& path, const std::string& renamed, bool replaceFile) {
  struct stat existing;
  // rename would silently replace a link or other special item too, so anything but a regular file
  // is refused first. When lstat finds nothing, the rename simply goes ahead.
  if (replaceFile && ::lstat(renamed.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) return dupFNErr;
  int err = replaceFile ? (::rename(path.c_str(), renamed.c_str()) == 0 ? 0 : errno)
                        : RenameWithoutReplacing(path, renamed);
  if (err) return OSErrFromErrno(err);
  if (OSErr sidecarErr = MoveSidecar(path, renamed)) {
    ::rename(renamed.c_str(), path.c_str());
    return sidecarErr;
  }
  return noErr;
}

OSErr renameItem(FSRef* ref, std::string_view name, FSRef* newRef, bool replaceFile) {
  std::string path, disk;
  if (OSErr err = ResolveFSRef(ref, &path)) return err;
  if (OSErr err = diskNameFor(name, &disk)) return err;
  std::string renamed = JoinItemPath(parentOf(path), disk);
  // Renaming to the present name skips the move, because the item itself holds that name and would
  // count as the one in the way.
  if (renamed != path) {
    if (OSErr err = moveItem(path, renamed, replaceFile)) return err;
  }
  if (OSErr err = FSRefForPath(renamed, ref)) return err;
  if (newRef) *newRef = *ref;
  return noErr;
}

}  // namespace

OSErr FSRenameUnicode(FSRef* ref, std::string_view name, FSRef* newRef) { return renameItem(ref, name, newRef, false); }

OSErr FSRenameUnicodeReplacingFile(FSRef* ref, std::string_view name, FSRef* newRef) {
  return renameItem(ref, name, newRef, true);
}

// Results are filled in the order info, fileSpec, parentRef, name. The first error ends the call,
// so those before it may already be written.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info, std::string* name,
                       FSSpec* fileSpec, FSRef* parentRef) {
  std::string path;
  if (OSErr err = ResolveFSRef(ref, &path)) return err;
  struct stat item;
  if (::stat(path.c_str(), &item) != 0) return OSErrFromErrno(errno);
  if (info) {
    if (OSErr err = fillCatalogInfo(path, item, whichInfo, info)) return err;
  }
  if (fileSpec) {
    if (OSErr err = MakeFSSpec(parentOf(path), UnicodeNameOf(leafOf(path)), fileSpec)) return err;
  }
  if (parentRef) {
    // parentOf would give the root as its own parent, so a caller climbing upwards would never
    // stop.
    if (path == "/") return dirNFErr;
    if (OSErr err = FSRefForPath(parentOf(path), parentRef)) return err;
  }
  if (name) *name = UnicodeNameOf(leafOf(path));
  return noErr;
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info) {
  // Unsupported bits are refused before anything is written, so asking for one beside a valid
  // field changes neither.
  if (!info || (whichInfo & ~(kFSCatInfoFinderInfo | kFSCatInfoContentMod))) return paramErr;
  std::string path;
  if (OSErr err = ResolveFSRef(ref, &path)) return err;
  if (whichInfo & kFSCatInfoFinderInfo) {
    FileInfo finderInfo;
    std::memcpy(&finderInfo, info->finderInfo, sizeof finderInfo);
    if (OSErr err = WriteSidecarFinderInfo(path, finderInfo)) return err;
  }
  if (whichInfo & kFSCatInfoContentMod) {
    // UTIME_OMIT leaves the access time as it is, and the flag below dates a link itself, not its
    // target.
    timespec times[2] = {{0, UTIME_OMIT}, TimespecFromUTCDateTime(info->contentModDate)};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return OSErrFromErrno(errno);
  }
  return noErr;
}

OSErr FSpMakeFSRef(const FSSpec* fileSpec, FSRef* ref) {
  std::string folder, name, disk;
  if (OSErr err = FSSpecParts(fileSpec, &folder, &name)) return err;
  // The record's name passes the same checks as any other: a '/' in it becomes ':', so it cannot
  // lead out of the folder.
  if (OSErr err = diskNameFor(name, &disk)) return err;
  return FSRefForPath(JoinItemPath(folder, disk), ref);
}
