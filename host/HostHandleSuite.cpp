/*
 * Hands out memory blocks that are reached through a master pointer, and keeps each one in a map
 * keyed by the handle itself. The static procedures fetch the active instance and work on the same
 * map as the host's direct calls. Lookups go through find, which also counts handles the map does
 * not hold. Only the allocating and resizing procedures ask the failure injector.
 */
#include "host/HostHandleSuite.h"

#include <cstring>
#include <vector>

#include "host/ActiveInstance.h"

struct HostHandleSuite::Block {
  char* master = nullptr;  // the master pointer the handle points at
  std::vector<char> bytes;  // never empty, so master is never null
  int32 size = 0;           // the size the plug-in asked for
};

HostHandleSuite::HostHandleSuite() {
  procs_.handleProcsVersion = kCurrentHandleProcsVersion;
  procs_.numHandleProcs = kCurrentHandleProcsCount;
  procs_.newProc = &HostHandleSuite::newProc;
  procs_.disposeProc = &HostHandleSuite::disposeProc;
  procs_.getSizeProc = &HostHandleSuite::getSizeProc;
  procs_.setSizeProc = &HostHandleSuite::setSizeProc;
  procs_.lockProc = &HostHandleSuite::lockProc;
  procs_.unlockProc = &HostHandleSuite::unlockProc;
  procs_.recoverSpaceProc = &HostHandleSuite::recoverSpaceProc;
  procs_.disposeRegularHandleProc = &HostHandleSuite::disposeProc;
}

HostHandleSuite::~HostHandleSuite() = default;

Handle HostHandleSuite::newHandle(int32 size) {
  if (size < 0) return nullptr;
  auto block = std::make_unique<Block>();
  block->bytes.resize(size_t(size) > 0 ? size_t(size) : 1);
  block->master = block->bytes.data();
  block->size = size;
  // The handle is the address of a field inside the Block. The map therefore owns Blocks by
  // pointer: a rehash moves the pointers, while the Block and its handle stay put.
  Handle h = &block->master;
  handles_.emplace(h, std::move(block));
  return h;
}

Handle HostHandleSuite::newHandleWith(std::string_view bytes) {
  Handle h = newHandle(int32(bytes.size()));
  if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

void HostHandleSuite::dispose(Handle h) {
  // Null is ignored without being counted; a handle the map does not hold is counted by find and
  // otherwise left alone.
  if (h && find(h)) handles_.erase(h);
}

int32 HostHandleSuite::size(Handle h) {
  Block* block = find(h);
  return block ? block->size : 0;
}

HostHandleSuite::Block* HostHandleSuite::find(Handle h) {
  auto it = handles_.find(h);
  if (it != handles_.end()) return it->second.get();
  ++unknownHandleCalls_;
  return nullptr;
}

Handle HostHandleSuite::newProc(int32 size) {
  HostHandleSuite* suite = ActiveInstance<HostHandleSuite>::current;
  if (suite->allocationFailures_.shouldFail()) return nullptr;
  return suite->newHandle(size);
}

void HostHandleSuite::disposeProc(Handle h) { ActiveInstance<HostHandleSuite>::current->dispose(h); }

int32 HostHandleSuite::getSizeProc(Handle h) { return ActiveInstance<HostHandleSuite>::current->size(h); }

OSErr HostHandleSuite::setSizeProc(Handle h, int32 newSize) {
  HostHandleSuite* suite = ActiveInstance<HostHandleSuite>::current;
  Block* block = suite->find(h);
  if (!block) return paramErr;
  // A negative size is refused before the injector is asked.
  if (newSize < 0 || suite->allocationFailures_.shouldFail()) return memFullErr;
  block->bytes.resize(size_t(newSize) > 0 ? size_t(newSize) : 1);
  // The resize may reallocate the bytes, so the master pointer is read again; the handle's own
  // value does not change.
  block->master = block->bytes.data();
  block->size = newSize;
  return noErr;
}

Ptr HostHandleSuite::lockProc(Handle h, Boolean) {
  Block* block = ActiveInstance<HostHandleSuite>::current->find(h);
  return block ? block->master : nullptr;
}

void HostHandleSuite::unlockProc(Handle) {}

void HostHandleSuite::recoverSpaceProc(int32) {}
