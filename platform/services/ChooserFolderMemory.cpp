#include "platform/services/ChooserFolderMemory.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/files/AtomicFile.h"
#include "platform/files/FindFolder.h"
#include "platform/files/PlainFiles.h"
#include "platform/toolbox/TerminalText.h"

namespace {

constexpr char kMemoryFileName[] = "Kesmara chooser folder";

// The folder this run chose but could not keep in the Preferences folder:
// it comes before what the file holds.
std::string& folderOfThisRun() {
  static std::string folder;
  return folder;
}

std::optional<std::string> memoryFilePath(Boolean createFolder) {
  FSRef preferences{};
  if (FSFindFolder(kOnSystemDisk, kPreferencesFolderType, createFolder, &preferences) != noErr) return std::nullopt;
  return std::string(preferences.path) + "/" + kMemoryFileName;
}

bool isUsableFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && path[0] == '/' && path.find_first_of(std::string("\n\r\0", 3)) == std::string::npos &&
         ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The file's bytes, read whole when it is a plain file no longer than a
// path; nothing otherwise.
std::optional<std::string> readMemoryFile(const std::string& path) {
  int fd = -1;
  if (OpenPlainFile(path.c_str(), O_RDONLY | O_NOFOLLOW, &fd) != 0) return std::nullopt;
  std::string bytes;
  char block[PATH_MAX + 1];
  // One byte more than a path holds tells a file that is too long.
  while (bytes.size() <= PATH_MAX) {
    ssize_t got = ::read(fd, block, sizeof block - bytes.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(block, size_t(got));
  }
  ::close(fd);
  if (bytes.size() > PATH_MAX) return std::nullopt;
  return bytes;
}

// Says that the folder could not be kept, and why.
void reportUnkept(const std::string& why) {
  std::fprintf(stderr, "Kesmara: the folder the file dialog ended in could not be kept for the next run (%s)\n",
               PrintableText(why).c_str());
}

}  // namespace

std::string LastChooserFolder() {
  if (isUsableFolder(folderOfThisRun())) return folderOfThisRun();
  if (std::optional<std::string> file = memoryFilePath(kDontCreateFolder))
    if (std::optional<std::string> kept = readMemoryFile(*file); kept && isUsableFolder(*kept)) return *kept;
  return "";
}

void RememberChooserFolder(const std::string& folder) {
  if (!isUsableFolder(folder)) return;
  folderOfThisRun().clear();
  std::optional<std::string> file = memoryFilePath(kCreateFolder);
  int err = file ? 0 : ENOENT;
  if (file && readMemoryFile(*file) != folder)
    err = ReplaceFileAtomically(
        *file, [&folder](int fd) { return WriteAllBytes(fd, folder.data(), folder.size()); }, nullptr);
  if (!err) return;
  folderOfThisRun() = folder;
  reportUnkept(file ? std::strerror(err) : "no Preferences folder");
}
