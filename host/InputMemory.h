// How many bytes of one input file the program may hold in memory.
//
// A file read whole is held beside what it decodes to (an uncompressed
// image as many bytes again) and, while its buffer grows, beside a copy of
// itself: it may take a quarter of the memory the program may take at all,
// the least of the machine's physical memory and the process's address-space
// and data limits (RLIMIT_AS, RLIMIT_DATA). So a file that never ends, or a
// sparse giant, is refused before memory runs out, whatever its format's
// own bound.
#pragma once

#include <cstddef>

size_t InputMemoryBound();

// The memory the program may take at all, which InputMemoryBound quarters.
size_t ProgramMemoryBound();
