/*
 * Turns the platform's absolute time into an unsigned count of seconds and splits such counts into
 * calendar fields with integer arithmetic. Current time comes from clockNow and each split from
 * secondsToDate, so the UTC and Local functions read the same clock and differ only in the fields
 * they return.
 */
#include "core/Clock.h"

#include <algorithm>
#include <cmath>

#include "platform/cf/CFAbsoluteTime.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Days from 1970-01-01 back to 1904-01-01.
constexpr int64_t kDaysFrom1970To1904 = -24107;

struct CalendarFields {
  int32 year, month, day, hour, minute, second;
};

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civilFromDays(int64_t days, int32* year, int32* month, int32* day) {
  // Moves day 0 to 1 March of year 0, which puts a leap day last in its counted year.
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t dayOfEra = days - era * 146097;
  // The corrections take out the leap days, so that the division by 365 gives a year of 0..399.
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Day 306 gives index 10, which becomes 1 January; January and February belong to the next civil
  // year, hence the added 1 below.
  int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // March = 0
  *day = int32(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  *month = int32(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  *year = int32(yearOfEra + era * 400 + (*month <= 2 ? 1 : 0));
}

// The platform's SecondsToDate: seconds since 1904-01-01 00:00 to fields.
CalendarFields secondsToDate(uint32 seconds) {
  CalendarFields f{};
  civilFromDays(int64_t(seconds) / kSecondsPerDay + kDaysFrom1970To1904, &f.year, &f.month, &f.day);
  int32 secondOfDay = int32(seconds % kSecondsPerDay);
  f.hour = secondOfDay / 3600;
  f.minute = secondOfDay / 60 % 60;
  f.second = secondOfDay % 60;
  return f;
}

uint32 clockNow() {
  double s = CFAbsoluteTimeGetCurrent() + kClockOffsetFrom2001;
  // Clamping comes first because converting a double outside the uint32 range is undefined.
  return uint32(std::clamp(s, 0.0, 4294967295.0));
}

}  // namespace

void GetSecondsNow(uint32* out) { *out = clockNow(); }

void GetOldFashionedDateTime(uint32* out) { *out = clockNow(); }

void SecondsToYearMonthDayHour(uint32 seconds, int32* year, int32* month, int32* day, int32* hour) {
  CalendarFields f = secondsToDate(seconds);
  *year = f.year;
  *month = f.month;
  *day = f.day;
  *hour = f.hour;
}

void UTCYearMonthDayHour(int32* year, int32* month, int32* day, int32* hour) {
  SecondsToYearMonthDayHour(clockNow(), year, month, day, hour);
}

void LocalYearMonthDayHourMinutesSeconds(int32* year, int32* month, int32* day, int32* hour,
                                         int32* minute, int32* second) {
  CalendarFields f = secondsToDate(clockNow());
  *year = f.year;
  *month = f.month;
  *day = f.day;
  *hour = f.hour;
  *minute = f.minute;
  *second = f.second;
}
