#include "host/CgroupMemory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "host/OwnedDescriptor.h"

namespace {

// Far more than either file holds on any machine; a longer text is cut
// there, and what is cut adds no limit.
constexpr size_t kMostProcTextBytes = size_t(1) << 20;
// A limit file holds a number of at most 20 digits, or "max".
constexpr size_t kMostLimitFileBytes = 64;

struct Hierarchy {
  const char* limitFile;     // the file of its memory limit in each cgroup's folder
  std::string cgroup;        // the process's cgroup, from the hierarchy's top
  std::string root, point;   // the mount: the cgroup at its top, and where it is
};

// The first `most` bytes of a plain file; nothing when it cannot be opened,
// is not a plain file, or cannot be read.
std::optional<std::string> readSmallFile(const std::string& path, size_t most) {
  OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
  struct stat status {};
  if (file.fd() < 0 || ::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::string text(most, '\0');
  size_t length = 0;
  while (length < most) {
    ssize_t got = ::read(file.fd(), text.data() + length, most - length);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    length += size_t(got);
  }
  text.resize(length);
  return text;
}

// The lines of a text, or the words of a line, split at `separator`.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find(separator, start), text.size());
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool listHolds(std::string_view commaList, std::string_view item) {
  std::vector<std::string_view> items = split(commaList, ',');
  return std::find(items.begin(), items.end(), item) != items.end();
}

// A path of mountinfo, whose spaces, tabs, newlines and backslashes are
// written as three octal digits after a backslash.
std::string unescaped(std::string_view field) {
  std::string path;
  for (size_t i = 0; i < field.size(); ++i) {
    auto octal = [&](size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
    if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      path += char((field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 | (field[i + 3] - '0'));
      i += 3;
    } else {
      path += field[i];
    }
  }
  return path;
}

// An absolute path without "." or ".." components, which could lead the
// walk out of the hierarchy.
bool plainAbsolute(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  for (std::string_view part : split(path.substr(1), '/'))
    if (part == "." || part == "..") return false;
  return true;
}

// Takes the process's cgroup in the unified hierarchy ("0::PATH") and in
// the memory controller's ("N:...,memory,...:PATH") from /proc/self/cgroup.
void readCgroups(std::string_view cgroups, Hierarchy* unified, Hierarchy* memory) {
  for (std::string_view line : split(cgroups, '\n')) {
    size_t first = line.find(':'), second = first == line.npos ? line.npos : line.find(':', first + 1);
    if (second == line.npos) continue;
    std::string_view id = line.substr(0, first), controllers = line.substr(first + 1, second - first - 1);
    std::string_view path = line.substr(second + 1);
    if (!plainAbsolute(path)) continue;
    if (id == "0" && controllers.empty()) unified->cgroup = path;
    else if (listHolds(controllers, "memory")) memory->cgroup = path;
  }
}

// Takes the mounts of both hierarchies from /proc/self/mountinfo: "ID
// PARENT DEV ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS".
void readMounts(std::string_view mountInfo, Hierarchy* unified, Hierarchy* memory) {
  for (std::string_view line : split(mountInfo, '\n')) {
    std::vector<std::string_view> fields = split(line, ' ');
    auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
    std::string_view type = dash[1], superOptions = dash[3];
    Hierarchy* hierarchy = type == "cgroup2" ? unified
                           : type == "cgroup" && listHolds(superOptions, "memory") ? memory
                                                                                  : nullptr;
    if (!hierarchy || !hierarchy->point.empty()) continue;
    hierarchy->root = unescaped(fields[3]);
    hierarchy->point = unescaped(fields[4]);
  }
}

// The limit a limit file holds: its number; none for "max" or what does not
// parse.
uint64_t limitIn(const std::string& path) {
  std::optional<std::string> text = readSmallFile(path, kMostLimitFileBytes);
  if (!text) return UINT64_MAX;
  std::string_view number(*text);
  if (!number.empty() && number.back() == '\n') number.remove_suffix(1);
  uint64_t limit = UINT64_MAX;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), limit);
  return ec == std::errc() && end == number.data() + number.size() ? limit : UINT64_MAX;
}

// The least limit from the process's cgroup up to the top of the mount.
// The cgroup is seen through the mount only when it lies under the mount's
// root; its path below that root is the folder's below the mount point.
uint64_t hierarchyLimit(const Hierarchy& hierarchy) {
  if (hierarchy.cgroup.empty() || !plainAbsolute(hierarchy.point) || !plainAbsolute(hierarchy.root)) return UINT64_MAX;
  std::string root = hierarchy.root == "/" ? "" : hierarchy.root;
  const std::string& cgroup = hierarchy.cgroup;
  if (cgroup.compare(0, root.size(), root) != 0 || (cgroup.size() > root.size() && cgroup[root.size()] != '/'))
    return UINT64_MAX;
  std::string below = cgroup.substr(root.size());
  if (below == "/") below.clear();
  uint64_t least = UINT64_MAX;
  for (;;) {
    least = std::min(least, limitIn(hierarchy.point + below + "/" + hierarchy.limitFile));
    if (below.empty()) return least;
    below.erase(below.rfind('/'));
  }
}

}  // namespace

uint64_t CgroupMemoryLimitOf(std::string_view cgroups, std::string_view mountInfo) {
  Hierarchy unified{"memory.max", "", "", ""}, memory{"memory.limit_in_bytes", "", "", ""};
  readCgroups(cgroups, &unified, &memory);
  readMounts(mountInfo, &unified, &memory);
  return std::min(hierarchyLimit(unified), hierarchyLimit(memory));
}

uint64_t CgroupMemoryLimit() {
  std::optional<std::string> cgroups = readSmallFile("/proc/self/cgroup", kMostProcTextBytes);
  std::optional<std::string> mountInfo = readSmallFile("/proc/self/mountinfo", kMostProcTextBytes);
  if (!cgroups || !mountInfo) return UINT64_MAX;
  return CgroupMemoryLimitOf(*cgroups, *mountInfo);
}
