// Memory Manager stand-in: relocatable handles and non-relocatable blocks.
//
// A Handle points at a master pointer that points at the block; blocks never
// move here, so a pointer taken from *h stays valid until the handle is
// disposed or resized. New blocks from the ...Clear forms are zero-filled.
// Every live block is kept in a registry so that a test can count what is
// still held (and a leak checker can see it is still reachable). A test can
// make the Nth allocation from now fail, to exercise out-of-memory paths.
// Not thread-safe: the plug-in runs on one thread.
#pragma once

#include <cstddef>

#include "platform/mactypes/MacTypes.h"

Handle NewHandle(int32 size);
Handle NewHandleClear(int32 size);
void DisposeHandle(Handle h);
int32 GetHandleSize(Handle h);
void SetHandleSize(Handle h, int32 newSize);

Ptr NewPtr(int32 size);
Ptr NewPtrClear(int32 size);
void DisposePtr(Ptr p);

// Result of the last Memory Manager call: noErr or memFullErr.
OSErr MemError();

// Test support: live handles and pointers, and failure injection.
size_t MacMemoryLiveHandles();
size_t MacMemoryLivePointers();
// The nth allocation from now (1 = the next one) fails; 0 switches off.
void MacMemoryFailAllocation(int nth);
