#include "host/PrefsFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/StateFileNames.h"
#include "host/AtomicFile.h"
#include "platform/files/FindFolder.h"

namespace fs = std::filesystem;

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string chosenFolder(const std::optional<std::string>& requested) {
  if (requested) return *requested;
  if (std::string dir = environment("KESMARA_PREFS_DIR"); !dir.empty()) return dir;
  if (std::string config = environment("XDG_CONFIG_HOME"); !config.empty()) return config + "/Kesmara";
  return environment("HOME") + "/.config/Kesmara";
}

}  // namespace

bool SetUpPrefsFolder(const std::optional<std::string>& requested, std::string* folder, std::string* error) {
  *folder = chosenFolder(requested);
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec || !fs::is_directory(*folder, ec)) {
    *error = "cannot use " + *folder + " as the Preferences folder: " + (ec ? ec.message() : "not a folder");
    return false;
  }
  setenv("KESMARA_PREFS_DIR", folder->c_str(), 1);
  RemoveTemporariesOfEndedRuns();
  return true;
}

bool InstallCachedSettings(const std::string& settingsFile, const std::string& folder, std::string* error) {
  std::ifstream in(settingsFile, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  if (!in || in.bad()) {
    *error = "cannot read the settings file " + settingsFile;
    return false;
  }
  if (bytes.str().empty()) {
    *error = settingsFile + " is empty: not a settings file";
    return false;
  }
  return WriteFileAtomically(folder + "/" + kCachedSettingsFileName, bytes.str(), error);
}
