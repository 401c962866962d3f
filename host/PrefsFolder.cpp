#include "host/PrefsFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "files/SettingsFile.h"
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

// The bytes of a settings file's first word, its version.
constexpr size_t kVersionBytes = 4;

// A settings file's bound given its first bytes: the longest settings file,
// or 0 once its first word is no version this program's files carry, so
// that what is not a settings file is refused as soon as that is read.
size_t settingsFileBound(std::string_view head) {
  if (head.size() < kVersionBytes) return kSettingsFileMostBytes;
  uint32_t word = 0;
  for (size_t i = 0; i < kVersionBytes; ++i) word = word << 8 | static_cast<unsigned char>(head[i]);
  return IsReadableSettingsVersion(int32(word)) ? kSettingsFileMostBytes : 0;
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

bool InstallCachedSettings(const std::string& settingsFile, const std::string& folder, std::string* error,
                           InputFault* fault) {
  InputFault unused;
  if (!fault) fault = &unused;
  std::string bytes;
  *fault = ReadBoundedInput(settingsFile, "settings file", settingsFileBound, &bytes, error);
  if (*fault != InputFault::kNone) return false;
  *fault = InputFault::kUnreadable;
  if (bytes.size() < kVersionBytes) {
    *error = settingsFile + ": not a settings file (" + (bytes.empty() ? "empty" : "shorter than its version word") + ")";
    return false;
  }
  if (!WriteFileAtomically(folder + "/" + kCachedSettingsFileName, bytes, error)) return false;
  *fault = InputFault::kNone;
  return true;
}
