#include "platform/files/FindFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/FileManager.h"
#include "platform/files/PosixErrors.h"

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

OSErr findTemporary(Boolean create, FSRef* found) {
  static std::string* made = new std::string;  // this process's folder, once made
  if (!isFolder(*made)) {
    if (!create) return fnfErr;
    std::string base = environment("TMPDIR");
    std::string pattern = (base.empty() ? std::string("/tmp") : base) + "/Kesmara-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return OSErrFromErrno(errno);
    *made = name.data();
  }
  return FSPathMakeRef(made->c_str(), found, nullptr);
}

}  // namespace

OSErr FSFindFolder(int16, OSType folderType, Boolean createFolder, FSRef* foundRef) {
  if (!foundRef) return paramErr;
  if (folderType == kPreferencesFolderType) return findPreferences(createFolder, foundRef);
  if (folderType == kTemporaryFolderType) return findTemporary(createFolder, foundRef);
  return fnfErr;
}
