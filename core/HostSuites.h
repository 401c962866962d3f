// Whether the host's buffer and handle suites and callbacks can be used.
//
// The buffer suite is used only at version 2 with at least five procedures,
// none of them null; the handle suite only at version 1 with at least eight
// procedures, the first four (new, dispose, get size, set size) non-null.
// Otherwise the platform's Memory Manager serves.
#pragma once

#include "platform/psapi/PIFilter.h"

struct Globals;

bool HostBufferSuiteUsable(const BufferProcs* procs);
bool HostHandleSuiteUsable(const HandleProcs* procs);

// True when the host supplies advanceState.
bool Advanceable(const Globals* globals);

// A settings-sized handle from the host's handle suite, else NewHandleClear.
// The block is zero-filled either way; null when neither can give it.
Handle HostNewHandleClear(const FilterRecord* filterRecord, int32 size);
