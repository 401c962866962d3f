// QuickDraw's random generator stand-in.
//
// A Lehmer generator: seed' = seed * 16807 mod (2^31 - 1); Random() answers
// the low 16 bits of the new seed as a signed value, with -32768 folded to 0
// so the range is symmetric (-32767..32767). A seed of 0 would stick at 0 and
// is taken as 1. One generator per process, like the platform's.
#pragma once

#include "platform/mactypes/MacTypes.h"

void SetQDGlobalsRandomSeed(int32 seed);
int32 GetQDGlobalsRandomSeed();
int16 Random();
