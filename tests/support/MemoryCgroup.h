// A memory cgroup of a test's own, with a limit, for running a program
// under a container's memory limit; removed when it goes.
//
// Made in the unified hierarchy (cgroup v2, mounted at /sys/fs/cgroup or,
// beside cgroup v1, at /sys/fs/cgroup/unified) at its top when the memory
// controller is enabled there, else in cgroup v1's memory hierarchy
// (/sys/fs/cgroup/memory) under the test process's own cgroup. Needs root
// and a cgroup file system that can be written to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class MemoryCgroup {
 public:
  // The cgroup, or null with the reason in *why.
  static std::unique_ptr<MemoryCgroup> Make(uint64_t limitBytes, std::string* why);
  ~MemoryCgroup();
  MemoryCgroup(const MemoryCgroup&) = delete;
  MemoryCgroup& operator=(const MemoryCgroup&) = delete;

  // A shell command that moves the shell running it, and so what it starts
  // afterwards, into the cgroup, or ends the shell with 125 when it cannot.
  std::string enterCommand() const;

 private:
  explicit MemoryCgroup(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;
};
