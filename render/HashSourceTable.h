// The fixed table behind the seeded hash.
//
// 2048 values in 0..2047 (not a permutation: values repeat). Each value is
// used twice by the hash: its low byte is a pseudo-random byte and the whole
// value is an index into the byte table. The table is program data: every
// planet follows from it and the seed, so it never changes.
#pragma once

#include "platform/mactypes/MacTypes.h"

constexpr int kHashSourceTableSize = 2048;

extern const int16 HashSourceTable[kHashSourceTableSize];
