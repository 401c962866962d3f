#include "platform/files/TemporaryNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <string_view>

namespace {

constexpr std::string_view kFilePrefix = ".Kesmara-";
constexpr std::string_view kFileSuffix = ".tmp";
constexpr std::string_view kFolderPrefix = "Kesmara-";
constexpr std::string_view kSidecarPrefix = "._";
constexpr size_t kRandomLetters = 6;
constexpr size_t kMostPidDigits = 10;

// True for "Kesmara-<digits>-XXXXXX": only a quick filter, never proof.
bool looksLikePrivateFolder(std::string_view name) {
  if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix) return false;
  std::string_view rest = name.substr(kFolderPrefix.size());
  size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > kMostPidDigits || rest.size() != dash + 1 + kRandomLetters)
    return false;
  for (size_t at = 0; at < rest.size(); ++at)
    if (at != dash && !std::isalnum(static_cast<unsigned char>(rest[at]))) return false;
  return true;
}

bool ownedBySelf(const struct stat& info) { return info.st_uid == ::geteuid(); }

// The entry name in the folder open on dirFd, not followed, when it is of
// that kind (S_IFREG, S_IFDIR) and owned by this user.
bool ownedEntry(int dirFd, const std::string& name, mode_t kind, struct stat* info) {
  return ::fstatat(dirFd, name.c_str(), info, AT_SYMLINK_NOFOLLOW) == 0 && (info->st_mode & S_IFMT) == kind &&
         ownedBySelf(*info);
}

// Opens an owned plain file of the folder for reading, never through a
// link and never waiting; -1 for anything else.
int openOwnedFile(int dirFd, const std::string& name) {
  struct stat before, opened;
  if (!ownedEntry(dirFd, name, S_IFREG, &before)) return -1;
  int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &opened) == 0 && opened.st_ino == before.st_ino && opened.st_dev == before.st_dev) return fd;
  ::close(fd);
  return -1;
}

// Opens an owned folder of the folder, never through a link; -1 otherwise.
int openOwnedFolder(int dirFd, const std::string& name, struct stat* info) {
  int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, info) == 0 && ownedBySelf(*info)) return fd;
  ::close(fd);
  return -1;
}

// Calls visit with every name in the folder open on dirFd (not "." or
// ".."), at most kMostEntriesSwept; false when the folder cannot be read.
bool forEachEntry(int dirFd, const std::function<void(const std::string&)>& visit) {
  int listing = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return false;
  }
  int looked = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (++looked > kMostEntriesSwept) break;
    std::string name = entry->d_name;
    if (name != "." && name != "..") visit(name);
  }
  ::closedir(dir);
  return true;
}

// Removes an owned plain file of the folder whose status the test
// accepts, and its sidecar when it is an owned plain file; true when the
// file went.
bool removeFileWithSidecar(int dirFd, const std::string& name,
                           const std::function<bool(const struct stat&)>& accepted) {
  struct stat info;
  if (!ownedEntry(dirFd, name, S_IFREG, &info) || !accepted(info)) return false;
  if (::unlinkat(dirFd, name.c_str(), 0) != 0) return false;
  std::string sidecar = std::string(kSidecarPrefix) + name;
  if (ownedEntry(dirFd, sidecar, S_IFREG, &info)) ::unlinkat(dirFd, sidecar.c_str(), 0);
  return true;
}

// Removes what the folder open on dirFd holds, all but the entry kept:
// owned entries only, folders no deeper than depth; true when nothing
// else is left.
bool removeContents(int dirFd, int depth, const std::string& kept) {
  bool emptied = true;
  bool listed = forEachEntry(dirFd, [&](const std::string& name) {
    if (name == kept) return;
    struct stat info;
    if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !ownedBySelf(info)) {
      emptied = false;
      return;
    }
    bool folder = S_ISDIR(info.st_mode);
    if (folder) {
      int inner = depth > 0 ? openOwnedFolder(dirFd, name, &info) : -1;
      bool inside = inner >= 0 && removeContents(inner, depth - 1, "");
      if (inner >= 0) ::close(inner);
      if (!inside) {
        emptied = false;
        return;
      }
    }
    if (::unlinkat(dirFd, name.c_str(), folder ? AT_REMOVEDIR : 0) != 0) emptied = false;
  });
  return listed && emptied;
}

// The process id a private folder's name carries ("Kesmara-<pid>-XXXXXX").
std::string_view pidOfFolder(std::string_view name) {
  if (!looksLikePrivateFolder(name)) return "";
  std::string_view rest = name.substr(kFolderPrefix.size());
  return rest.substr(0, rest.find('-'));
}

// True for ".Kesmara-<pid>-XXXXXX.tmp": a temporary's name that the
// process pid gives (TemporaryFileName).
bool isTemporaryNameOf(std::string_view name, std::string_view pid) {
  std::string prefix = std::string(kFilePrefix) + std::string(pid) + "-";
  if (pid.empty() || name.size() != prefix.size() + kRandomLetters + kFileSuffix.size() ||
      name.substr(0, prefix.size()) != prefix || name.substr(prefix.size() + kRandomLetters) != kFileSuffix)
    return false;
  std::string_view letters = name.substr(prefix.size(), kRandomLetters);
  return std::all_of(letters.begin(), letters.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Opens the folder at an absolute path one name at a time from the root,
// never through a symbolic link, "." or ".." (nor an empty name); a
// descriptor for looking at and removing its entries, or -1.
int openFolderWithoutLinks(std::string_view folder) {
  int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t at = 1; fd >= 0 && at < folder.size();) {
    size_t slash = std::min(folder.find('/', at), folder.size());
    std::string name(folder.substr(at, slash - at));
    int inner = name.empty() || name == "." || name == ".."
                    ? -1
                    : ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = inner;
    at = slash + 1;
  }
  return fd;
}

// Removes the temporary files a mark of the process pid lists that are
// still there: names of that process's temporaries only, in their folders
// reached without a link, owned plain files whichever of the run's
// temporaries was renamed over them (a temporary filled by an atomic
// replacement).
void removeMarkedTemporaries(const RunMark& mark, std::string_view pid) {
  for (const std::string& path : mark.temporaries) {
    size_t slash = path.rfind('/');
    std::string name = path.substr(slash + 1);
    if (!isTemporaryNameOf(name, pid)) continue;
    int dirFd = openFolderWithoutLinks(std::string_view(path).substr(0, slash));
    if (dirFd < 0) continue;
    removeFileWithSidecar(dirFd, name, [](const struct stat&) { return true; });
    ::close(dirFd);
  }
}

// Removes the folder name of the folder open on parentFd, open on
// folderFd: its contents but the entry kept, then kept, then the folder
// itself while the name still holds it. False when something stayed.
bool removeFolder(int parentFd, const std::string& name, int folderFd, const std::string& kept) {
  struct stat folder, now;
  if (::fstat(folderFd, &folder) != 0 || !removeContents(folderFd, kMostFolderDepth, kept)) return false;
  if (!kept.empty() && ::unlinkat(folderFd, kept.c_str(), 0) != 0) return false;
  if (::fstatat(parentFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != folder.st_ino ||
      now.st_dev != folder.st_dev)
    return false;
  return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
}

// Removes the private folder name of the folder open on parentFd, open on
// folderFd, whose mark is open and locked on markFd: the temporaries the
// mark lists, then the folder with what it holds. False when the mark does
// not prove the folder, or something stayed.
bool removeMarkedFolder(int parentFd, const std::string& name, int folderFd, int markFd) {
  struct stat folder;
  RunMark mark;
  if (::fstat(folderFd, &folder) != 0 || !ReadRunMark(markFd, &mark) || mark.folder != folder.st_ino) return false;
  removeMarkedTemporaries(mark, pidOfFolder(name));
  return removeFolder(parentFd, name, folderFd, kRunMarkName);
}

// Removes the private folder name of the parent when its mark proves it
// and no run holds the mark's lock.
bool removeStalePrivateFolder(int parentFd, const std::string& name) {
  struct stat info;
  int folderFd = openOwnedFolder(parentFd, name, &info);
  if (folderFd < 0) return false;
  int markFd = openOwnedFile(folderFd, kRunMarkName);
  bool removed = markFd >= 0 && ::flock(markFd, LOCK_EX | LOCK_NB) == 0 &&
                 removeMarkedFolder(parentFd, name, folderFd, markFd);
  if (markFd >= 0) ::close(markFd);
  ::close(folderFd);
  return removed;
}

// Removes the kept item a record names, with the record, once the item is
// old; the record alone when its item is gone or another. True when the
// item went.
bool removeOldKeptItem(int dirFd, const std::string& recordName, time_t now) {
  int recordFd = openOwnedFile(dirFd, recordName);
  if (recordFd < 0) return false;
  KeptItem kept;
  bool removed = false;
  if (::flock(recordFd, LOCK_EX | LOCK_NB) == 0 && ReadKeptRecord(recordFd, &kept)) {
    struct stat item;
    int lookup = ::fstatat(dirFd, kept.name.c_str(), &item, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    bool same = lookup == 0 && ownedBySelf(item) && IsKeptItem(kept, item);
    bool old = same && item.st_mtime <= now - kKeptItemLifeSeconds;
    removed = old && removeFileWithSidecar(dirFd, kept.name, [&kept](const struct stat& found) {
                return IsKeptItem(kept, found);
              });
    if (removed || (!same && (lookup == 0 || lookup == ENOENT))) ::unlinkat(dirFd, recordName.c_str(), 0);
  }
  ::close(recordFd);
  return removed;
}

// Calls sweep with every entry of folder that passes the filter; how many
// it answered true for.
int sweepFolder(const std::string& folder, const std::function<bool(std::string_view)>& filter,
                const std::function<bool(int dirFd, const std::string& name)>& sweep) {
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;
  int removed = 0;
  forEachEntry(dirFd, [&](const std::string& name) {
    if (filter(name) && sweep(dirFd, name)) ++removed;
  });
  ::close(dirFd);
  return removed;
}

}  // namespace

std::string TemporaryFileName(const std::string& letters) {
  return std::string(kFilePrefix) + std::to_string(::getpid()) + "-" + letters + std::string(kFileSuffix);
}

std::string PrivateFolderPattern() { return std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX"; }

int RemoveStalePrivateFolders(const std::string& parent) {
  return sweepFolder(parent, looksLikePrivateFolder, removeStalePrivateFolder);
}

bool RemoveOwnPrivateFolder(const std::string& path, int markFd) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return false;
  int parentFd = ::open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return false;
  std::string name = path.substr(slash + 1);
  struct stat info;
  int folderFd = openOwnedFolder(parentFd, name, &info);
  bool removed = folderFd >= 0 && (markFd >= 0 ? removeMarkedFolder(parentFd, name, folderFd, markFd)
                                                : removeFolder(parentFd, name, folderFd, ""));
  if (folderFd >= 0) ::close(folderFd);
  ::close(parentFd);
  return removed;
}

int RemoveOldKeptItems(const std::string& folder, time_t now) {
  std::string_view prefix = kKeptRecordPrefix;
  auto isRecord = [prefix](std::string_view name) {
    return name.size() == prefix.size() + kKeptRecordLetters && name.substr(0, prefix.size()) == prefix;
  };
  return sweepFolder(folder, isRecord, [now](int dirFd, const std::string& name) {
    return removeOldKeptItem(dirFd, name, now);
  });
}
