/*
 * Serves the plug-in's requests for work memory through a table of static procedures. Those that
 * touch a buffer find their suite in ActiveInstance, so one must be active during the call. A
 * block's address doubles as its BufferID and its key in the buffers_ ledger, which owns the block
 * until it is freed or the suite goes.
 */
#include "host/HostBufferSuite.h"

#include "host/ActiveInstance.h"
#include "host/ZeroedMemory.h"

namespace {
constexpr int32 kBufferSpace = 1 << 30;
}

// The bytes come zeroed (ZeroedMemory): a large block the plug-in never
// writes costs nothing.
struct HostBufferSuite::Block {
  explicit Block(size_t size) : size(size), bytes(static_cast<char*>(AllocateZeroed(size))) {}
  ~Block() { ReleaseZeroed(bytes, size); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  size_t size;
  char* bytes;
  bool locked = false;
};

HostBufferSuite::HostBufferSuite() {
  procs_.bufferProcsVersion = kCurrentBufferProcsVersion;
  procs_.numBufferProcs = kCurrentBufferProcsCount;
  procs_.allocateProc = &HostBufferSuite::allocate;
  procs_.lockProc = &HostBufferSuite::lock;
  procs_.unlockProc = &HostBufferSuite::unlock;
  procs_.freeProc = &HostBufferSuite::free;
  procs_.spaceProc = &HostBufferSuite::space;
}

HostBufferSuite::~HostBufferSuite() = default;

HostBufferSuite::Block* HostBufferSuite::find(BufferID id) {
  auto it = buffers_.find(id);
  if (it != buffers_.end()) return it->second.get();
  ++unknownBufferCalls_;
  return nullptr;
}

OSErr HostBufferSuite::allocate(int32 size, BufferID* id) {
  HostBufferSuite* suite = ActiveInstance<HostBufferSuite>::current;
  *id = nullptr;
  // A negative size is refused first and does not count as a call to the failure injector.
  if (size < 0 || suite->allocationFailures_.shouldFail()) return memFullErr;
  auto block = std::make_unique<Block>(size_t(size));
  if (!block->bytes) return memFullErr;
  *id = reinterpret_cast<BufferID>(block.get());
  // Moving the unique_ptr leaves the Block where it is, so the id taken from its address stays
  // right.
  suite->buffers_.emplace(*id, std::move(block));
  return noErr;
}

Ptr HostBufferSuite::lock(BufferID id, Boolean moveHigh) {
  HostBufferSuite* suite = ActiveInstance<HostBufferSuite>::current;
  if (moveHigh) ++suite->moveHighLocks_;
  Block* block = suite->find(id);
  if (!block || suite->lockFailures_.shouldFail()) return nullptr;
  block->locked = true;
  return block->bytes;
}

void HostBufferSuite::unlock(BufferID id) {
  if (Block* block = ActiveInstance<HostBufferSuite>::current->find(id)) block->locked = false;
}

void HostBufferSuite::free(BufferID id) {
  HostBufferSuite* suite = ActiveInstance<HostBufferSuite>::current;
  // find also counts an id that is not held, so freeing a block twice shows up in
  // unknownBufferCalls_ and erases nothing.
  if (suite->find(id)) suite->buffers_.erase(id);
}

int32 HostBufferSuite::space() { return kBufferSpace; }
