/*
 * Checks version, procedure count and null pointers before the host's memory suites are called,
 * and makes zeroed handles on whichever side passes.
 */
#include "core/HostSuites.h"

#include <cstring>

#include "core/Globals.h"
#include "platform/memory/MacMemory.h"

bool HostBufferSuiteUsable(const BufferProcs* procs) {
  return procs && procs->bufferProcsVersion == kCurrentBufferProcsVersion &&
         procs->numBufferProcs >= kCurrentBufferProcsCount && procs->allocateProc &&
         procs->lockProc && procs->unlockProc && procs->freeProc && procs->spaceProc;
}

bool HostHandleSuiteUsable(const HandleProcs* procs) {
  return procs && procs->handleProcsVersion == kCurrentHandleProcsVersion &&
         procs->numHandleProcs >= kCurrentHandleProcsCount && procs->newProc &&
         procs->disposeProc && procs->getSizeProc && procs->setSizeProc;
}

Handle HostNewHandleClear(const FilterRecord* filterRecord, int32 size) {
  if (!HostHandleSuiteUsable(filterRecord->handleProcs)) return NewHandleClear(size);
  Handle h = filterRecord->handleProcs->newProc(size);
  // The host's block is cleared here, as NewHandleClear does for its own. size must not be
  // negative, because size_t would turn it into a huge count.
  if (h && *h) std::memset(*h, 0, size_t(size));
  return h;
}

bool Advanceable(const Globals* globals) { return globals->filterRecord->advanceState != nullptr; }
