#include "platform/files/TemporaryNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <string_view>

namespace {

constexpr std::string_view kFilePrefix = ".Kesmara-";
constexpr std::string_view kFileSuffix = ".tmp";
constexpr std::string_view kFolderPrefix = "Kesmara-";
constexpr size_t kRandomLetters = 6;
constexpr size_t kMostPidDigits = 10;

// The process id in "<prefix><pid>-XXXXXX<suffix>"; 0 for any other name.
long pidInName(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix)
    return 0;
  std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  size_t dash = middle.find('-');
  if (dash == 0 || dash > kMostPidDigits || middle.size() != dash + 1 + kRandomLetters) return 0;
  long pid = 0;
  for (char c : middle.substr(0, dash)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    pid = pid * 10 + (c - '0');
  }
  for (char c : middle.substr(dash + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
  return pid > 0 && pid <= INT_MAX ? pid : 0;
}

// Calls remove for every entry of folder of the given kind (S_IFREG or
// S_IFDIR) owned by this user whose name carries a gone process's id.
int sweep(const std::string& folder, std::string_view prefix, std::string_view suffix, mode_t kind,
          const std::function<bool(int dirFd, const std::string& name)>& remove) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  int looked = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (++looked > kMostEntriesSwept) break;
    std::string name = entry->d_name;
    long pid = pidInName(name, prefix, suffix);
    struct stat info;
    if (pid == 0 || ::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if ((info.st_mode & S_IFMT) != kind || info.st_uid != ::getuid() || !ProcessIsGone(pid)) continue;
    if (remove(::dirfd(dir), name)) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace

std::string TemporaryFilePattern() {
  return std::string(kFilePrefix) + std::to_string(::getpid()) + "-XXXXXX" + std::string(kFileSuffix);
}

std::string PrivateFolderPattern() { return std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX"; }

bool ProcessIsGone(long pid) { return pid > 0 && pid <= INT_MAX && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

int RemoveStaleTemporaryFiles(const std::string& folder) {
  return sweep(folder, kFilePrefix, kFileSuffix, S_IFREG, [](int dirFd, const std::string& name) {
    if (::unlinkat(dirFd, name.c_str(), 0) != 0) return false;
    ::unlinkat(dirFd, ("._" + name).c_str(), 0);  // its sidecar, when it had one
    return true;
  });
}

int RemoveStalePrivateFolders(const std::string& parent) {
  return sweep(parent, kFolderPrefix, "", S_IFDIR, [&parent](int, const std::string& name) {
    std::error_code error;  // remove_all removes links, never what they point to
    std::filesystem::remove_all(std::filesystem::path(parent) / name, error);
    return !error;
  });
}
