#include "host/ZeroedMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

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

// Given-back blocks kept for the next block of the same size, as the heap
// keeps freed memory: a dialog renders preview after preview with the same
// blocks, and pages already in use cost only their clearing.
constexpr size_t kMostKeptBytes = size_t(256) << 20;

class KeptBlocks {
 public:
  void* take(size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = blocks_.find(size);
    if (found == blocks_.end() || found->second.empty()) return nullptr;
    void* block = found->second.back();
    found->second.pop_back();
    bytes_ -= size;
    return block;
  }
  bool keep(void* block, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (size > kMostKeptBytes - bytes_) return false;
    blocks_[size].push_back(block);
    bytes_ += size;
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<size_t, std::vector<void*>> blocks_;
  size_t bytes_ = 0;
};

KeptBlocks& keptBlocks() {
  static KeptBlocks* kept = new KeptBlocks;  // never destroyed: blocks may be given back at exit
  return *kept;
}

bool fromFreshPages(size_t size) { return !kHeapOnly && size >= kFreshPageBlockBytes; }

void* freshPages(size_t size) {
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

}  // namespace

bool LargeBlocksAreFreshPages() { return !kHeapOnly; }

void* AllocateZeroed(size_t size) {
  if (size == 0) size = 1;
  if (!fromFreshPages(size)) return std::calloc(size, 1);
  if (void* kept = keptBlocks().take(size)) return std::memset(kept, 0, size);
  return freshPages(size);
}

void ReleaseZeroed(void* block, size_t size) {
  if (!block) return;
  if (size == 0) size = 1;
  if (!fromFreshPages(size))
    std::free(block);
  else if (!keptBlocks().keep(block, size))
    munmap(block, size);
}
