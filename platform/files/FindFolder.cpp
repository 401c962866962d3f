#include "platform/files/FindFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/FileManager.h"
#include "platform/files/PosixErrors.h"
#include "platform/files/RunMarks.h"
#include "platform/files/Sidecar.h"
#include "platform/files/TemporaryNames.h"

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool isFolder(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string preferencesPath() {
  if (std::string dir = environment("KESMARA_PREFS_DIR"); !dir.empty()) return dir;
  if (std::string config = environment("XDG_CONFIG_HOME"); !config.empty()) return config + "/Kesmara";
  if (std::string home = environment("HOME"); !home.empty()) return home + "/.config/Kesmara";
  return "";
}

OSErr findPreferences(Boolean create, FSRef* found) {
  std::string path = preferencesPath();
  if (path.empty()) return fnfErr;
  if (create && !isFolder(path)) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return OSErrFromErrno(error.value());
  }
  Boolean folder = false;
  if (OSErr err = FSPathMakeRef(path.c_str(), found, &folder)) return err;
  return folder ? noErr : errFSNotAFolder;
}

std::string temporaryParent() {
  std::string base = environment("TMPDIR");
  return base.empty() ? std::string("/tmp") : base;
}

// This process's private folder, once made, and the descriptor of its
// mark (locked while it is open; -1 when the folder carries no mark).
struct PrivateFolder {
  std::mutex lock;
  std::string path;
  int markFd = -1;
  pid_t maker = 0;  // a forked child neither uses nor removes its parent's folder
};

PrivateFolder& privateFolder() {
  static auto* made = new PrivateFolder;
  return *made;
}

// Removes this process's private folder with what it holds; the caller
// holds the folder's lock.
void removeOwnFolder(PrivateFolder* folder) {
  if (folder->path.empty() || folder->maker != ::getpid()) return;
  RemoveOwnPrivateFolder(folder->path, folder->markFd);
  if (folder->markFd >= 0) ::close(folder->markFd);
  folder->markFd = -1;
  folder->path.clear();
}

// Removes the private folder as the process ends.
void removePrivateFolder() {
  PrivateFolder& folder = privateFolder();
  std::lock_guard<std::mutex> hold(folder.lock);
  removeOwnFolder(&folder);
}

// Makes the private folder and its mark; the folder's path, or the error.
OSErr makePrivateFolder(PrivateFolder* folder) {
  std::string pattern = temporaryParent() + "/" + PrivateFolderPattern();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) return OSErrFromErrno(errno);
  static bool removedAtExit = false;
  if (!removedAtExit) removedAtExit = std::atexit(removePrivateFolder) == 0;
  removeOwnFolder(folder);  // one made under another $TMPDIR
  folder->path = name.data();
  folder->maker = ::getpid();
  int dirFd = ::open(folder->path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  folder->markFd = dirFd >= 0 ? MarkPrivateFolder(dirFd) : -1;  // without a mark the folder is never swept
  if (dirFd >= 0) ::close(dirFd);
  return noErr;
}

// The private folder's path, made when asked and missing, made by the
// parent of a forked process, or made under another $TMPDIR; fnfErr
// without create.
OSErr privateFolderPath(PrivateFolder* folder, Boolean create, std::string* path) {
  bool current = folder->maker == ::getpid() && isFolder(folder->path) &&
                 folder->path.substr(0, folder->path.rfind('/')) == temporaryParent();
  if (!current) {
    if (!create) return fnfErr;
    if (OSErr err = makePrivateFolder(folder)) return err;
  }
  *path = folder->path;
  return noErr;
}

OSErr findTemporary(Boolean create, FSRef* found) {
  PrivateFolder& folder = privateFolder();
  std::string path;
  {
    std::lock_guard<std::mutex> hold(folder.lock);
    if (OSErr err = privateFolderPath(&folder, create, &path)) return err;
  }
  return FSPathMakeRef(path.c_str(), found, nullptr);
}

// Moves the file at path to moved, in the folder open on parentFd, with a
// kept record naming it (its inode) for the sweep: the record first, so a
// kept file never lacks one; the record goes again when the move fails.
OSErr keepBeside(int parentFd, const std::string& path, const std::string& moved, ino_t inode) {
  std::string name = moved.substr(moved.rfind('/') + 1), record;
  int recordFd = WriteKeptRecord(parentFd, inode, name, &record);
  if (recordFd < 0) return OSErrFromErrno(errno);
  OSErr err = noErr;
  if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, moved.c_str(), RENAME_NOREPLACE) != 0) {
    err = errno == EEXIST ? OSErr(dupFNErr) : OSErrFromErrno(errno);
    ::unlinkat(parentFd, record.c_str(), 0);
  }
  ::close(recordFd);  // lets go of the record's lock: the sweep may read it now
  return err;
}

}  // namespace

OSErr FSFindFolder(int16, OSType folderType, Boolean createFolder, FSRef* foundRef) {
  if (!foundRef) return paramErr;
  if (folderType == kPreferencesFolderType) return findPreferences(createFolder, foundRef);
  if (folderType == kTemporaryFolderType) return findTemporary(createFolder, foundRef);
  return fnfErr;
}

void RemoveTemporariesOfEndedRuns() {
  RemoveStalePrivateFolders(temporaryParent());
  RemoveOldKeptItems(temporaryParent(), std::time(nullptr));
}

void ListTemporaryName(const std::string& path, bool made) {
  PrivateFolder& folder = privateFolder();
  std::error_code error;
  std::string absolute = std::filesystem::absolute(path, error).string();
  if (error) return;
  std::lock_guard<std::mutex> hold(folder.lock);
  std::string unused;
  if (privateFolderPath(&folder, kCreateFolder, &unused) == noErr && folder.markFd >= 0)
    AddTemporaryToMark(folder.markFd, absolute, made);
}

OSErr KeepTemporaryItem(const FSRef* item, FSRef* kept) {
  std::string path, folder;
  if (!kept) return paramErr;
  if (OSErr err = ResolveFSRef(item, &path)) return err;
  {
    std::lock_guard<std::mutex> hold(privateFolder().lock);
    folder = privateFolder().path;
  }
  if (folder.empty() || path.rfind(folder + "/", 0) != 0) return paramErr;
  std::string parent = folder.substr(0, folder.rfind('/'));
  std::string moved = parent + path.substr(path.rfind('/'));
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return OSErrFromErrno(errno);
  if (!S_ISREG(info.st_mode)) return notAFileErr;
  int parentFd = ::open(parent.empty() ? "/" : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return OSErrFromErrno(errno);
  OSErr err = keepBeside(parentFd, path, moved, info.st_ino);
  ::close(parentFd);
  if (err) return err;
  if (OSErr sidecar = MoveSidecar(path, moved)) return sidecar;
  return FSRefForPath(moved, kept);
}
