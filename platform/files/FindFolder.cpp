#include "platform/files/FindFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/FileManager.h"
#include "platform/files/PosixErrors.h"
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

// This process's private folder, once made.
std::string& privateFolder() {
  static auto* made = new std::string;
  return *made;
}

// Removes the private folder with what it holds, as the process ends.
void removePrivateFolder() {
  if (privateFolder().empty()) return;
  std::error_code error;  // remove_all removes links, never what they point to
  std::filesystem::remove_all(privateFolder(), error);
  privateFolder().clear();
}

OSErr findTemporary(Boolean create, FSRef* found) {
  std::string& made = privateFolder();
  if (!isFolder(made)) {
    if (!create) return fnfErr;
    std::string pattern = temporaryParent() + "/" + PrivateFolderPattern();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return OSErrFromErrno(errno);
    static bool removedAtExit = false;
    if (!removedAtExit) removedAtExit = std::atexit(removePrivateFolder) == 0;
    made = name.data();
  }
  return FSPathMakeRef(made.c_str(), found, nullptr);
}

}  // namespace

OSErr FSFindFolder(int16, OSType folderType, Boolean createFolder, FSRef* foundRef) {
  if (!foundRef) return paramErr;
  if (folderType == kPreferencesFolderType) return findPreferences(createFolder, foundRef);
  if (folderType == kTemporaryFolderType) return findTemporary(createFolder, foundRef);
  return fnfErr;
}

void RemoveTemporariesOfEndedRuns() {
  if (std::string preferences = preferencesPath(); !preferences.empty()) RemoveStaleTemporaryFiles(preferences);
  RemoveStalePrivateFolders(temporaryParent());
}

OSErr KeepTemporaryItem(const FSRef* item, FSRef* kept) {
  std::string path;
  if (!kept) return paramErr;
  if (OSErr err = ResolveFSRef(item, &path)) return err;
  if (privateFolder().empty() || path.rfind(privateFolder() + "/", 0) != 0) return paramErr;
  std::string moved = temporaryParent() + path.substr(path.rfind('/'));
  if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, moved.c_str(), RENAME_NOREPLACE) != 0)
    return errno == EEXIST ? OSErr(dupFNErr) : OSErrFromErrno(errno);
  if (OSErr err = MoveSidecar(path, moved)) return err;
  return FSRefForPath(moved, kept);
}
