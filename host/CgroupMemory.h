// The memory limit of the control group the process runs in: a container's
// or a service's memory, which the kernel enforces by killing the process,
// unlike the rlimits that make an allocation fail.
//
// The process's cgroups come from /proc/self/cgroup, where their
// hierarchies are mounted from /proc/self/mountinfo: the unified hierarchy
// (cgroup2, its "memory.max") and the memory controller's own (cgroup v1,
// its "memory.limit_in_bytes"). Each limit file from the process's cgroup
// up to the top of the mounted hierarchy is read, as far as it can be
// read, and the least limit counts; "max" means none. Every file is read
// bounded, only when it is a plain file, and a text that does not parse
// adds no limit: nothing here waits, follows a link at the end of a path,
// or fails.
#pragma once

#include <cstdint>
#include <string_view>

// The least memory limit of the process's cgroups; UINT64_MAX when none.
uint64_t CgroupMemoryLimit();

// The same from the given texts of /proc/self/cgroup and
// /proc/self/mountinfo; the limit files are read under the mount points that
// mountInfo names (a test gives a folder of its own).
uint64_t CgroupMemoryLimitOf(std::string_view cgroups, std::string_view mountInfo);
