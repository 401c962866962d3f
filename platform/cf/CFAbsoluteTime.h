// CoreFoundation's absolute clock stand-in.
//
// CFAbsoluteTimeGetCurrent answers seconds since 2001-01-01 00:00:00 UTC,
// with fractions, from the system clock. Tests can fix "now" so that every
// clock-derived value is repeatable.
#pragma once

#include <optional>

using CFAbsoluteTime = double;
using CFTimeInterval = double;

// Seconds between 1970-01-01 (the system clock's epoch) and 2001-01-01.
constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

CFAbsoluteTime CFAbsoluteTimeGetCurrent();

// Test support: every later CFAbsoluteTimeGetCurrent answers this value;
// std::nullopt goes back to the system clock.
void CFAbsoluteTimeFixForTesting(std::optional<CFAbsoluteTime> now);
