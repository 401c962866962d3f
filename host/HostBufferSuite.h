// The host's buffer suite (version 2): blocks of work memory for the plug-in.
//
// Every block allocated and not yet freed stays in a ledger, so tests can
// check that a run gave back all it took. Allocation and locking can be made
// to fail at the Nth call. The suite's procedures serve whichever instance
// is active (ActiveScope). Blocks still held when the suite is destroyed are
// freed then.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "host/FailureInjector.h"
#include "platform/psapi/PIFilter.h"

class HostBufferSuite {
 public:
  HostBufferSuite();
  ~HostBufferSuite();
  HostBufferSuite(const HostBufferSuite&) = delete;
  HostBufferSuite& operator=(const HostBufferSuite&) = delete;

  BufferProcs* procs() { return &procs_; }
  size_t liveBuffers() const { return buffers_.size(); }
  FailureInjector& allocationFailures() { return allocationFailures_; }
  FailureInjector& lockFailures() { return lockFailures_; }
  // Calls that named a buffer this suite does not hold.
  int unknownBufferCalls() const { return unknownBufferCalls_; }
  // Locks that asked for the block to be moved high in memory.
  int moveHighLocks() const { return moveHighLocks_; }

 private:
  struct Block;
  static OSErr allocate(int32 size, BufferID* id);
  static Ptr lock(BufferID id, Boolean moveHigh);
  static void unlock(BufferID id);
  static void free(BufferID id);
  static int32 space();
  Block* find(BufferID id);

  BufferProcs procs_{};
  std::unordered_map<BufferID, std::unique_ptr<Block>> buffers_;
  FailureInjector allocationFailures_;
  FailureInjector lockFailures_;
  int unknownBufferCalls_ = 0;
  int moveHighLocks_ = 0;
};
