// The host's handle suite (version 1): relocatable blocks that outlive a call.
//
// The settings record and scripting descriptors live in these handles. A
// handle is a pointer to a master pointer to the block, as the plug-in
// interface expects; blocks never move. Live handles stay in a ledger;
// allocation can be made to fail at the Nth call. The procedures serve the
// active instance (ActiveScope). Handles still held at destruction are freed.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "host/FailureInjector.h"
#include "platform/psapi/PIFilter.h"

class HostHandleSuite {
 public:
  HostHandleSuite();
  ~HostHandleSuite();
  HostHandleSuite(const HostHandleSuite&) = delete;
  HostHandleSuite& operator=(const HostHandleSuite&) = delete;

  HandleProcs* procs() { return &procs_; }
  size_t liveHandles() const { return handles_.size(); }
  FailureInjector& allocationFailures() { return allocationFailures_; }
  int unknownHandleCalls() const { return unknownHandleCalls_; }

  // The host's own use of its handles (no failure injection).
  Handle newHandle(int32 size);
  Handle newHandleWith(std::string_view bytes);
  void dispose(Handle h);
  int32 size(Handle h);

 private:
  struct Block;
  static Handle newProc(int32 size);
  static void disposeProc(Handle h);
  static int32 getSizeProc(Handle h);
  static OSErr setSizeProc(Handle h, int32 newSize);
  static Ptr lockProc(Handle h, Boolean moveHigh);
  static void unlockProc(Handle h);
  static void recoverSpaceProc(int32 size);
  Block* find(Handle h);

  HandleProcs procs_{};
  std::unordered_map<Handle, std::unique_ptr<Block>> handles_;
  FailureInjector allocationFailures_;
  int unknownHandleCalls_ = 0;
};
