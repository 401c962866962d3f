// Zeroed memory for the blocks the host lends the plug-in.
//
// Large blocks come straight from the system as fresh pages: they read as
// zero and cost neither clearing nor a page fault until first written. A
// render takes every image slot at the document's size and gives most of
// them back unwritten (the stamps and clouds replace them), so those cost
// nothing. A block given back is kept (up to 256 MB in all) for the next
// block of its size and cleared then, as the heap would. Small blocks come
// from the heap, cleared. Under AddressSanitizer every block comes from the
// heap, so overruns stay detected there. Thread-safe.
#pragma once

#include <cstddef>

// Blocks of at least this many bytes are fresh pages.
constexpr size_t kFreshPageBlockBytes = size_t(128) << 10;

// Whether large blocks are fresh pages in this build (not under
// AddressSanitizer, whose heap must see every block).
bool LargeBlocksAreFreshPages();

// size bytes (at least one), all zero; null when the memory cannot be had.
void* AllocateZeroed(size_t size);
// Gives back a block from AllocateZeroed of that size; null is ignored.
void ReleaseZeroed(void* block, size_t size);
