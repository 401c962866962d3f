/*
 * Takes the smallest of several system limits as the program's memory and allows one input a
 * quarter of it.
 */
#include "host/InputMemory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "host/CgroupMemory.h"

namespace {

uint64_t physicalMemory() {
  long pages = ::sysconf(_SC_PHYS_PAGES), pageBytes = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageBytes <= 0) return UINT64_MAX;  // unknown: the limits alone decide
  uint64_t bytes = uint64_t(pages) * uint64_t(pageBytes);
  // Dividing back detects a product that wrapped past 64 bits, which then counts as no limit.
  return bytes / uint64_t(pageBytes) == uint64_t(pages) ? bytes : UINT64_MAX;
}

}  // namespace

size_t ProgramMemoryBound() {
  uint64_t most = std::min(physicalMemory(), CgroupMemoryLimit());
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      most = std::min<uint64_t>(most, limit.rlim_cur);
  }
  return size_t(std::min<uint64_t>(most, SIZE_MAX));
}

// With 8 GiB of physical memory and a 2 GiB RLIMIT_AS as the least limit, one input may take 512
// MiB.
size_t InputMemoryBound() { return ProgramMemoryBound() / 4; }

std::string MemoryRefusalReason() {
  return "more than can be held in memory here (a quarter of the " + std::to_string(ProgramMemoryBound()) +
         " bytes this program may take)";
}
