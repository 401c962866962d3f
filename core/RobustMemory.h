// Blocks of work memory, from the host's buffer suite when it offers one.
//
// Every run's work memory, pyramid tiles and temporary buffers come from
// here. A block taken from the host is remembered by its buffer id in the
// caller's slot; a block from the platform allocator leaves the slot null.
// RobustDisposePtr frees either kind and nulls both slots, so releasing
// twice, or releasing a block never taken, is harmless.
#pragma once

#include "platform/psapi/PIFilter.h"

// A block of size bytes, or null. With a slot and a usable suite the host
// allocates and locks it (its id goes to *slot); when the suite is missing or
// unusable, or either call fails, *slot is null and NewPtr serves. A host
// buffer that allocated but would not lock is freed again.
void* RobustNewPtr(int32 size, BufferID* slot, const BufferProcs* procs);

// Frees *pointer (nothing when null): through the host when *slot holds a
// buffer (unlock, then free), else DisposePtr. Both end null.
void RobustDisposePtr(void** pointer, BufferID* slot, const BufferProcs* procs);

// Typed convenience over RobustDisposePtr.
template <typename T>
void RobustDispose(T** pointer, BufferID* slot, const BufferProcs* procs) {
  void* block = *pointer;
  RobustDisposePtr(&block, slot, procs);
  *pointer = nullptr;
}
