// The clock and its calendar split.
//
// The clock value S is an unsigned 32-bit count of seconds: the platform's
// absolute time (seconds since 2001-01-01 UTC) plus 3061123200, clamped to
// 0..4294967295 and truncated. The offset is 8 hours short of the true span
// from 1904 to 2001, so S runs 8 hours behind UTC; the calendar split reads
// S as seconds since 1904-01-01 00:00 with no time-zone conversion.
// Fields: full year, month 1..12, day 1..31, hour 0..23, minute, second.
#pragma once

#include "platform/mactypes/MacTypes.h"

constexpr double kClockOffsetFrom2001 = 3061123200.0;

void GetSecondsNow(uint32* out);
void GetOldFashionedDateTime(uint32* out);

void SecondsToYearMonthDayHour(uint32 seconds, int32* year, int32* month, int32* day, int32* hour);
void UTCYearMonthDayHour(int32* year, int32* month, int32* day, int32* hour);
void LocalYearMonthDayHourMinutesSeconds(int32* year, int32* month, int32* day, int32* hour,
                                         int32* minute, int32* second);
