// Reads and writes at a file offset that carry on through short transfers
// and interrupted calls, for the stand-ins that keep their own positions.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads up to count bytes at offset; moved receives how many arrived (fewer
// only at the end of the file). 0 or an errno value.
int ReadAt(int fd, uint64_t offset, size_t count, void* into, size_t* moved);

// Writes count bytes at offset; moved receives how many went. 0 or an errno
// value (EIO when the system takes nothing without saying why, or when a
// test's failure injection chose this call: WriteFaults.h).
int WriteAt(int fd, uint64_t offset, size_t count, const void* from, size_t* moved);
