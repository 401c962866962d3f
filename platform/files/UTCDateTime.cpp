/*
 * Shifts seconds between the 1904 and 1970 epochs and rescales nanoseconds to 16-bit binary
 * fractions, with the seconds split into a 16-bit high and a 32-bit low part.
 */
#include "platform/files/UTCDateTime.h"

namespace {

constexpr int64_t kSecondsFrom1904To1970 = 2082844800;

}  // namespace

OSErr GetUTCDateTime(UTCDateTime* now) {
  if (!now) return paramErr;
  timespec time{};
  clock_gettime(CLOCK_REALTIME, &time);
  *now = UTCDateTimeFromTimespec(time);
  return noErr;
}

UTCDateTime UTCDateTimeFromTimespec(const timespec& time) {
  int64_t seconds = int64_t(time.tv_sec) + kSecondsFrom1904To1970;
  if (seconds < 0) return UTCDateTime{0, 0, 0};
  // Rounds down, so a tv_nsec of 500000000 gives 32768 and 999999999 gives 65535, still within 16
  // bits.
  auto fraction = uint16((uint64_t(time.tv_nsec) << 16) / 1000000000u);
  return UTCDateTime{uint16(uint64_t(seconds) >> 32), uint32(uint64_t(seconds)), fraction};
}

timespec TimespecFromUTCDateTime(const UTCDateTime& date) {
  int64_t seconds = int64_t((uint64_t(date.highSeconds) << 32) | date.lowSeconds) - kSecondsFrom1904To1970;
  timespec time{};
  time.tv_sec = time_t(seconds);
  time.tv_nsec = long((uint64_t(date.fraction) * 1000000000u) >> 16);
  return time;
}
