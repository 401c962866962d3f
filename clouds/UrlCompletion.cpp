/*
 * Turns a URL template into the address of one picture by putting calendar digits into it.
 * CompleteCloudURL chooses the clock reading and the method by time mode: modes 1 and 2 build a
 * file name and append it under a length check, mode 3 rewrites the template in place. Each
 * completion splits the clock value once, so all digits in a URL belong to the same hour.
 */
#include "clouds/UrlCompletion.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Clock.h"
#include "files/StringHelpers.h"

namespace {

struct CalendarHour {
  int32 year, month, day, hour;
};

CalendarHour split(uint32 seconds) {
  CalendarHour c{};
  SecondsToYearMonthDayHour(seconds, &c.year, &c.month, &c.day, &c.hour);
  return c;
}

std::string twoDigits(int32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", int(value));
  return text;
}

// The value of the token starting with '>' and then letter, or false.
bool tokenValue(char letter, const CalendarHour& c, std::string* value) {
  switch (letter) {
    case 'c': *value = twoDigits(c.year / 100); return true;
    case 'y': *value = twoDigits(c.year % 100); return true;
    case 'm': *value = twoDigits(c.month); return true;
    case 'd': *value = twoDigits(c.day); return true;
    case 'h': *value = twoDigits(c.hour); return true;
    // Subtracting the remainder rounds the hour down: at hour 17, >i gives 15, >j 16, >k 12, >l 16
    // and >n 12.
    case 'i': *value = twoDigits(c.hour - c.hour % 3); return true;
    case 'j': *value = twoDigits(c.hour - c.hour % 4); return true;
    case 'k': *value = twoDigits(c.hour - c.hour % 6); return true;
    case 'l': *value = twoDigits(c.hour - c.hour % 8); return true;
    case 'n': *value = twoDigits(c.hour - c.hour % 12); return true;
    case 'p': *value = std::to_string(c.month); return true;
    case 'q': *value = std::to_string(c.day); return true;
    default: return false;
  }
}

bool appendIfItFits(CloudDescriptor* d, const std::string& tail) {
  size_t length = std::strlen(d->url);
  // The extra 1 is for the terminating zero; testing before copying leaves the URL untouched on
  // refusal.
  if (length + tail.size() + 1 > sizeof d->url) return false;
  std::memcpy(d->url + length, tail.c_str(), tail.size() + 1);
  return true;
}

// Appends a dated file name: its digits, then the ".gif" the sources name
// their pictures with.
bool appendDatedPicture(CloudDescriptor* d, const std::string& digits) {
  char name[16];  // ten digits, ".gif" and the end
  // sizeof ".gif" is 5 with its zero, so the ten digits need 15 of the 16 bytes.
  if (digits.size() + sizeof ".gif" > sizeof name) return false;
  std::memcpy(name, digits.c_str(), digits.size() + 1);
  AppendGIF(name);
  return appendIfItFits(d, name);
}

}  // namespace

void ExpandTimeTokens(char* url, uint32 seconds) {
  CalendarHour c = split(seconds);
  std::string result, value;
  for (const char* p = url; *p;) {
    if (p[0] == '>' && p[1] && tokenValue(p[1], c, &value)) {
      result += value;
      p += 2;
    } else {
      result += *p++;
    }
  }
  // The copy stays within the template's length because a two-character token becomes one or two
  // digits; the clock's range ends in 2040, so the century is 19 or 20.
  std::memcpy(url, result.c_str(), result.size() + 1);
}

bool CompleteCloudURL(CloudDescriptor* d, uint32 now) {
  d->url[sizeof d->url - 1] = 0;
  // The subtraction is unsigned and would wrap to a far later date for a clock below 48 hours.
  uint32 earlier = now >= kSecondsIn48Hours ? now - kSecondsIn48Hours : 0;
  switch (d->timeMode) {
    case 1: {
      CalendarHour c = split(earlier);
      return appendDatedPicture(d, twoDigits(c.year % 100) + twoDigits(c.month) + twoDigits(c.day) + "1200");
    }
    case 2: {
      CalendarHour c = split(now);
      // At hour 17 on 5 March 2024 this appends "2403051500.gif".
      return appendDatedPicture(d, twoDigits(c.year % 100) + twoDigits(c.month) + twoDigits(c.day) +
                                       twoDigits(c.hour - c.hour % 3) + "00");
    }
    case 3: ExpandTimeTokens(d->url, earlier); return true;
    default: return true;
  }
}
