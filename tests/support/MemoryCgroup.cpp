#include "tests/support/MemoryCgroup.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// How long the processes of an ended run may take to leave the cgroup.
constexpr auto kLeaveBound = std::chrono::seconds(10);

bool writeText(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  file.flush();
  return bool(file);
}

bool holds(const std::string& file, const std::string& word) {
  std::istringstream words(FileText(file));
  for (std::string found; words >> found;)
    if (found == word) return true;
  return false;
}

// The process's cgroup in the hierarchy whose /proc/self/cgroup line has
// these controllers ("memory", or "" for the unified one).
std::string ownCgroup(const std::string& controllers) {
  std::istringstream lines(FileText("/proc/self/cgroup"));
  for (std::string line; std::getline(lines, line);) {
    size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    if (line.substr(first + 1, second - first - 1) == controllers) return line.substr(second + 1);
  }
  return "";
}

// A folder for a new cgroup and the file of its limit, in the first
// hierarchy that takes one; empty when none does.
std::pair<std::string, std::string> newCgroupPlace() {
  std::string name = "/kesmara-test-" + std::to_string(::getpid());
  for (const char* top : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"})
    if (holds(std::string(top) + "/cgroup.subtree_control", "memory")) return {top + name, "memory.max"};
  std::string own = ownCgroup("memory");
  if (!own.empty() && fs::exists("/sys/fs/cgroup/memory/memory.limit_in_bytes"))
    return {"/sys/fs/cgroup/memory" + (own == "/" ? "" : own) + name, "memory.limit_in_bytes"};
  return {};
}

}  // namespace

std::unique_ptr<MemoryCgroup> MemoryCgroup::Make(uint64_t limitBytes, std::string* why) {
  if (::geteuid() != 0) return (*why = "making a cgroup needs root"), nullptr;
  auto [folder, limitFile] = newCgroupPlace();
  if (folder.empty()) return (*why = "no cgroup hierarchy with the memory controller here"), nullptr;
  std::error_code ec;
  if (!fs::create_directory(folder, ec)) return (*why = "cannot make the cgroup " + folder + ": " + ec.message()), nullptr;
  std::unique_ptr<MemoryCgroup> cgroup(new MemoryCgroup(folder));
  if (!writeText(folder + "/" + limitFile, std::to_string(limitBytes)))
    return (*why = "cannot set " + folder + "/" + limitFile), nullptr;
  return cgroup;
}

MemoryCgroup::~MemoryCgroup() {
  std::string procs = folder_ + "/cgroup.procs";
  for (auto end = std::chrono::steady_clock::now() + kLeaveBound;
       !FileText(procs).empty() && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::rmdir(folder_.c_str());
}

std::string MemoryCgroup::enterCommand() const { return "echo $$ >" + folder_ + "/cgroup.procs || exit 125; "; }
