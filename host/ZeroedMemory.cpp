#include "host/ZeroedMemory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapOnly = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapOnly = true;
#else
constexpr bool kHeapOnly = false;
#endif
#else
constexpr bool kHeapOnly = false;
#endif

bool fromFreshPages(size_t size) { return !kHeapOnly && size >= kFreshPageBlockBytes; }

}  // namespace

bool LargeBlocksAreFreshPages() { return !kHeapOnly; }

void* AllocateZeroed(size_t size) {
  if (size == 0) size = 1;
  if (!fromFreshPages(size)) return std::calloc(size, 1);
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void ReleaseZeroed(void* block, size_t size) {
  if (!block) return;
  if (size == 0) size = 1;
  if (fromFreshPages(size))
    munmap(block, size);
  else
    std::free(block);
}
