// How many bytes of one input file the program may hold in memory.
//
// A file read whole is held beside what it decodes to (an uncompressed
// image as many bytes again) and, while its buffer grows, beside a copy of
// itself: it may take a quarter of the memory the program may take at all,
// the least of the machine's physical memory, the memory limit of the
// process's cgroup (a container's, host/CgroupMemory.h) and the process's
// address-space and data limits (RLIMIT_AS, RLIMIT_DATA). So a file that
// never ends, or a sparse giant, is refused before memory runs out, whatever
// its format's own bound. A canvas is held to the same quarter.
#pragma once

#include <cstddef>
#include <string>

size_t InputMemoryBound();

// The memory the program may take at all, which InputMemoryBound quarters.
size_t ProgramMemoryBound();

// What a refusal by InputMemoryBound says of the bound: "more than can be
// held in memory here (a quarter of the N bytes this program may take)".
std::string MemoryRefusalReason();
