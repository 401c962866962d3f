// The work record of one filter run.
//
// Taken zero-filled at start and released by the shutdown at the end of the
// run; Globals.storage points at it while the run lasts and is null
// otherwise. It holds what a run computes and keeps between rows and
// callbacks: the abort and progress cadence and the samplers' filter
// tables (five taps by 128 phases, tap-major: tap t, phase p at t * 128 + p).
#pragma once

#include "platform/mactypes/MacTypes.h"

constexpr int kFilterTaps = 5;
constexpr int kFilterPhases = 128;
constexpr int kFilterTableSize = kFilterTaps * kFilterPhases;

struct Storage {
  int32 abortPollCounter;
  int32 progressCallCounter;
  int32 lastProgressRow;
  int32 gaussPyrTable2048[kFilterTableSize];   // weights x 2048, each phase sums to 2048
  int32 gaussPyrTable32768[kFilterTableSize];  // weights x 32768, each phase sums to 32768
  float gaussPyrTableFloat[kFilterTableSize];  // weights, each phase sums to 1
};
