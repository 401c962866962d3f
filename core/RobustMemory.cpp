#include "core/RobustMemory.h"

#include "core/HostSuites.h"
#include "platform/memory/MacMemory.h"

namespace {

// A locked block from the host's buffer suite, or null (nothing kept).
void* hostBlock(int32 size, BufferID* slot, const BufferProcs* procs) {
  BufferID id = nullptr;
  if (procs->allocateProc(size, &id) != noErr || !id) return nullptr;
  void* block = procs->lockProc(id, true);
  if (!block) {
    procs->freeProc(id);
    return nullptr;
  }
  *slot = id;
  return block;
}

}  // namespace

void* RobustNewPtr(int32 size, BufferID* slot, const BufferProcs* procs) {
  if (slot) {
    *slot = nullptr;
    if (HostBufferSuiteUsable(procs)) {
      if (void* block = hostBlock(size, slot, procs)) return block;
    }
  }
  return NewPtr(size);
}

void RobustDisposePtr(void** pointer, BufferID* slot, const BufferProcs* procs) {
  if (!*pointer) return;
  if (slot && *slot) {
    // A host buffer goes back to the host; never to the platform allocator.
    if (procs) {
      procs->unlockProc(*slot);
      procs->freeProc(*slot);
    }
  } else {
    DisposePtr(static_cast<Ptr>(*pointer));
  }
  *pointer = nullptr;
  if (slot) *slot = nullptr;
}
