#include "platform/files/FindFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileManager.h"
#include "platform/files/PosixErrors.h"
#include "platform/files/RunMarks.h"
#include "platform/files/Sidecar.h"
#include "platform/files/TemporaryNames.h"
#include "platform/toolbox/TerminalText.h"

namespace {

// Names tried for a kept item: its own, then ones with random letters.
constexpr int kMostKeptNameTries = 100;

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

// The name to keep an item named name under at the given try: its own
// first, then with random letters before its extension; "" when the system
// gives no random bytes.
std::string keptName(const std::string& name, int attempt) {
  if (attempt == 0) return name;
  std::string letters = RandomNameLetters();
  if (letters.empty()) return "";
  size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  return name.substr(0, dot) + " " + letters + name.substr(dot);
}

// Says that a kept item lost its sidecar (its Finder information) on the way.
void reportSidecarLeft(const std::string& moved, int err) {
  std::fprintf(stderr, "Kesmara: %s was kept without its Finder information (%s)\n", PrintableText(moved).c_str(),
               PrintableText(std::strerror(err)).c_str());
}

// Moves the item at path to the new name moved, and its sidecar (if any)
// along, neither over an existing file; EEXIST, with nothing moved, when
// either name is taken. Should the sidecar fail to move for another
// reason, the item is kept without it, and that is said on stderr. 0 or an
// errno value.
int moveWithSidecar(const std::string& path, const std::string& moved) {
  struct stat taken;
  if (::lstat(SidecarPath(moved).c_str(), &taken) == 0) return EEXIST;  // another's, or stale: not this item's
  if (errno != ENOENT) return errno;
  if (int err = RenameWithoutReplacing(path, moved)) return err;
  if (::lstat(SidecarPath(path).c_str(), &taken) != 0 && errno == ENOENT) return 0;
  int err = RenameWithoutReplacing(SidecarPath(path), SidecarPath(moved));
  if (err == 0) return 0;
  if (err == EEXIST && RenameWithoutReplacing(moved, path) == 0) return EEXIST;  // taken meanwhile: another name
  reportSidecarLeft(moved, err);
  return 0;
}

// Moves the file at path, whose status is info, into the folder parent open
// on parentFd under a name that is free there (with its sidecar's), with a
// kept record naming it for the sweep: the record first, so a kept file
// never lacks one; the record goes again when the move fails. The path
// moved to, into moved.
OSErr keepBeside(int parentFd, const std::string& parent, const std::string& path, const struct stat& info,
                 std::string* moved) {
  std::string name = path.substr(path.rfind('/') + 1);
  for (int attempt = 0; attempt < kMostKeptNameTries; ++attempt) {
    std::string candidate = keptName(name, attempt), record;
    if (candidate.empty()) return ioErr;
    int recordFd = WriteKeptRecord(parentFd, KeptItemOf(candidate, info), &record);
    if (recordFd < 0) return OSErrFromErrno(errno);
    *moved = parent + "/" + candidate;
    int err = moveWithSidecar(path, *moved);
    if (err != 0) ::unlinkat(parentFd, record.c_str(), 0);
    ::close(recordFd);  // lets go of the record's lock: the sweep may read it now
    if (err != EEXIST) return OSErrFromErrno(err);
  }
  return dupFNErr;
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
  // The file's folder without links, as the sweep finds it again: one name
  // at a time, following none.
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  std::filesystem::path resolved = error ? absolute : std::filesystem::canonical(absolute.parent_path(), error);
  if (error) return;
  PrivateFolder& folder = privateFolder();
  std::lock_guard<std::mutex> hold(folder.lock);
  std::string unused;
  if (privateFolderPath(&folder, kCreateFolder, &unused) == noErr && folder.markFd >= 0)
    AddTemporaryToMark(folder.markFd, (resolved / absolute.filename()).string(), made);
}

OSErr KeepTemporaryItem(const FSRef* item, FSRef* kept) {
  std::string path, folder;
  if (!kept) return paramErr;
  if (OSErr err = ResolveFSRef(item, &path)) return err;
  {
    std::lock_guard<std::mutex> hold(privateFolder().lock);
    folder = privateFolder().path;
  }
  if (folder.empty() || path.rfind(folder + "/", 0) != 0 || path.find('/', folder.size() + 1) != std::string::npos)
    return paramErr;
  std::string parent = folder.substr(0, folder.rfind('/'));
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return OSErrFromErrno(errno);
  if (!S_ISREG(info.st_mode)) return notAFileErr;
  int parentFd = ::open(parent.empty() ? "/" : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return OSErrFromErrno(errno);
  std::string moved;
  OSErr err = keepBeside(parentFd, parent, path, info, &moved);
  ::close(parentFd);
  return err ? err : FSRefForPath(moved, kept);
}
