// The clock value and its calendar split, with Python's datetime as the oracle.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/Clock.h"
#include "platform/cf/CFAbsoluteTime.h"
#include "tests/support/Python.h"

namespace {

struct Fields {
  int32 year, month, day, hour;
  // Comparing all four fields at once lets a single EXPECT_EQ check a date, and the operator below
  // makes a failure print it readably.
  bool operator==(const Fields&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fields& f) {
  return out << f.year << "-" << f.month << "-" << f.day << " " << f.hour << "h";
}

Fields split(uint32 seconds) {
  Fields f{};
  SecondsToYearMonthDayHour(seconds, &f.year, &f.month, &f.day, &f.hour);
  return f;
}

// Second counts since 1904-01-01 worth checking: the ends of the range, leap
// days (1904, 2000 and 2024 are leap years; 1900 and 2100 lie outside), month
// and year boundaries, and a spread of others.
std::vector<uint32> interestingSeconds() {
  std::vector<uint32> seconds = {0u, 86399u, 86400u, 4294967295u};
  const uint32 day = 86400;
  // Day 0 is 1 January 1904, so day 59 is 29 February, day 60 is 1 March and day 366 is 1 January
  // 1905.
  for (uint32 d : {58u, 59u, 60u, 365u, 366u, 35124u, 35125u, 35184u, 35185u, 35186u, 43829u, 44253u, 44254u})
    for (uint32 s : {0u, 3599u, 3600u, day - 1})
      seconds.push_back(d * day + s);
  // The counter has 64 bits because the last step passes the 32-bit limit; a 32-bit one would wrap
  // to a small value and the loop would not end there.
  for (uint64_t s = 12345; s < 4294967295u; s += 97654321) seconds.push_back(uint32(s));
  return seconds;
}

TEST(Clock, CalendarSplitAgreesWithPythonDatetime) {
  auto python = FindPython();
  if (!python) GTEST_SKIP() << "no python3 interpreter found on PATH";
  std::vector<uint32> seconds = interestingSeconds();
  std::ostringstream script;
  script << "import datetime\nbase = datetime.datetime(1904, 1, 1)\nfor s in [";
  // All values go into one script, so Python starts once and prints one line for each, in the
  // order the loop below reads them.
  for (uint32 s : seconds) script << s << ",";
  script << "]:\n  t = base + datetime.timedelta(seconds=s)\n  print(t.year, t.month, t.day, t.hour)\n";
  auto output = RunCommand(ShellQuote(*python) + " -c " + ShellQuote(script.str()));
  ASSERT_TRUE(output.has_value());
  std::istringstream lines(*output);
  for (uint32 s : seconds) {
    Fields expected{};
    ASSERT_TRUE(lines >> expected.year >> expected.month >> expected.day >> expected.hour);
    EXPECT_EQ(split(s), expected) << "seconds " << s;
  }
}

class FixedClock : public ::testing::Test {
 protected:
  // The fixed time is set outside the fixture object, so it is taken off after each test, even one
  // that failed.
  void TearDown() override { CFAbsoluteTimeFixForTesting(std::nullopt); }
};

TEST_F(FixedClock, Start2001RunsEightHoursBehindUtc) {
  CFAbsoluteTimeFixForTesting(0.0);  // 2001-01-01 00:00 UTC
  uint32 now = 0, old = 0;
  GetSecondsNow(&now);
  GetOldFashionedDateTime(&old);
  // From 1904 to 2001 there are 35430 days, or 3061152000 seconds; taking off 8 hours (28800)
  // leaves 3061123200.
  EXPECT_EQ(now, 3061123200u);
  EXPECT_EQ(old, now);
  Fields f{};
  UTCYearMonthDayHour(&f.year, &f.month, &f.day, &f.hour);
  EXPECT_EQ(f, (Fields{2000, 12, 31, 16}));
}

TEST_F(FixedClock, LocalSplitGivesMinutesAndSecondsAndTruncatesFractions) {
  // Eight hours back from 01:02:03.9 is 17:02:03.9 on the day before; rounding instead of
  // truncating would give 4 seconds.
  CFAbsoluteTimeFixForTesting(3723.9);  // 1 h 2 min 3.9 s after the epoch
  int32 y, mo, d, h, mi, s;
  LocalYearMonthDayHourMinutesSeconds(&y, &mo, &d, &h, &mi, &s);
  EXPECT_EQ((Fields{y, mo, d, h}), (Fields{2000, 12, 31, 17}));
  EXPECT_EQ(mi, 2);
  EXPECT_EQ(s, 3);
}

TEST_F(FixedClock, ClampsOutsideThirtyTwoBits) {
  // Starting from 1 shows that the 0 expected below was really written.
  uint32 now = 1;
  // 3061123200 - 4000000000 is below zero, and with 2000000000 added instead it is 5061123200,
  // above the 32-bit maximum; each must stop at its end of the range, not wrap.
  CFAbsoluteTimeFixForTesting(-4.0e9);
  GetSecondsNow(&now);
  EXPECT_EQ(now, 0u);
  CFAbsoluteTimeFixForTesting(2.0e9);
  GetSecondsNow(&now);
  EXPECT_EQ(now, 4294967295u);
}

}  // namespace
