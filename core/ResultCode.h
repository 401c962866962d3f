// The signed 16-bit result codes handed back to the host.
//
// Globals.result holds one during a host call; every step tests it after
// each sub-step that can fail and does no further work once it is non-zero.
// Any other non-zero value is an error passed on from the host.
#pragma once

#include "platform/mactypes/MacTypes.h"

using ResultCode = int16;

constexpr ResultCode resultOK = 0;
constexpr ResultCode resultOutOfMemory = -108;       // Globals or the settings record not made
constexpr ResultCode resultUserCancelled = -128;     // dialog Cancel, abort, line buffer cannot grow
constexpr ResultCode resultBadSelector = -30100;     // a selector that is not handled
constexpr ResultCode resultAlreadyReported = 1;      // start failed; any alert was already shown
constexpr ResultCode resultPyramidAllocationFailed = 999;
