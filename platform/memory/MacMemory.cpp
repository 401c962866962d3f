/*
 * Builds handles and pointers on the C heap and records each live block in one process-wide
 * registry. A Handle is the address of a master pointer's first field, so it also leads back to
 * the block's size. Creating and resizing share one failure countdown and set the error MemError
 * returns; disposing leaves that error as it was.
 */
#include "platform/memory/MacMemory.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

// block must stay the first member: masterOf casts its address back to the whole record.
struct MasterPointer {
  char* block;
  int32 size;
};

struct Registry {
  std::unordered_set<MasterPointer*> handles;
  std::unordered_map<char*, int32> pointers;
  OSErr lastError = noErr;
  int failCountdown = 0;
};

Registry& registry() {
  static Registry* shared = new Registry;  // lives for the whole process
  return *shared;
}

// Counts an allocation attempt down against the injected failure.
bool injectedFailure() {
  Registry& r = registry();
  if (r.failCountdown <= 0) return false;
  // With a count of 2, the first attempt leaves 1 and goes ahead; the second reaches 0 and fails,
  // which also switches injection off.
  return --r.failCountdown == 0;
}

char* allocateBlock(int32 size, bool clear) {
  if (size < 0 || injectedFailure()) return nullptr;
  // A zero size still takes one byte, since malloc(0) may return null and would then look like
  // exhausted memory.
  size_t bytes = size > 0 ? size_t(size) : 1;
  return static_cast<char*>(clear ? std::calloc(bytes, 1) : std::malloc(bytes));
}

Handle newHandle(int32 size, bool clear) {
  Registry& r = registry();
  char* block = allocateBlock(size, clear);
  if (!block) {
    r.lastError = memFullErr;
    return nullptr;
  }
  auto* master = new MasterPointer{block, size};
  r.handles.insert(master);
  r.lastError = noErr;
  return &master->block;
}

Ptr newPtr(int32 size, bool clear) {
  Registry& r = registry();
  char* block = allocateBlock(size, clear);
  if (!block) {
    r.lastError = memFullErr;
    return nullptr;
  }
  r.pointers.emplace(block, size);
  r.lastError = noErr;
  return block;
}

MasterPointer* masterOf(Handle h) { return reinterpret_cast<MasterPointer*>(h); }

}  // namespace

Handle NewHandle(int32 size) { return newHandle(size, false); }
Handle NewHandleClear(int32 size) { return newHandle(size, true); }

void DisposeHandle(Handle h) {
  if (!h) return;
  MasterPointer* master = masterOf(h);
  registry().handles.erase(master);
  std::free(master->block);
  delete master;
}

int32 GetHandleSize(Handle h) { return h ? masterOf(h)->size : 0; }

void SetHandleSize(Handle h, int32 newSize) {
  Registry& r = registry();
  if (!h || newSize < 0 || injectedFailure()) {
    r.lastError = h ? memFullErr : paramErr;
    return;
  }
  MasterPointer* master = masterOf(h);
  // On failure realloc leaves the old block intact, so the handle keeps its block and size. Bytes
  // gained by growing are not zeroed.
  char* grown = static_cast<char*>(std::realloc(master->block, newSize > 0 ? size_t(newSize) : 1));
  if (!grown) {
    r.lastError = memFullErr;
    return;
  }
  master->block = grown;
  master->size = newSize;
  r.lastError = noErr;
}

Ptr NewPtr(int32 size) { return newPtr(size, false); }
Ptr NewPtrClear(int32 size) { return newPtr(size, true); }

void DisposePtr(Ptr p) {
  if (!p) return;
  registry().pointers.erase(p);
  std::free(p);
}

OSErr MemError() { return registry().lastError; }

size_t MacMemoryLiveHandles() { return registry().handles.size(); }
size_t MacMemoryLivePointers() { return registry().pointers.size(); }
void MacMemoryFailAllocation(int nth) { registry().failCountdown = nth; }
