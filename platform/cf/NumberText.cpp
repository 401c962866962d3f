#include "platform/cf/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text after leading white space and a sign; negative tells the sign.
std::string_view afterSign(std::string_view text, bool* negative) {
  size_t start = text.find_first_not_of(" \t\n\r\f\v");
  text.remove_prefix(start == std::string_view::npos ? text.size() : start);
  *negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  return text;
}

// Length of the digits at the start of text.
size_t digitRun(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && isDigit(text[n])) ++n;
  return n;
}

// Length of the longest prefix that reads as a decimal number: digits, an
// optional fraction, an optional exponent; 0 when there are no digits.
size_t decimalLength(std::string_view text) {
  size_t whole = digitRun(text);
  size_t length = whole;
  size_t fraction = 0;
  if (length < text.size() && text[length] == '.') fraction = digitRun(text.substr(length + 1));
  if (whole == 0 && fraction == 0) return 0;
  if (fraction > 0 || (length < text.size() && text[length] == '.')) length += 1 + fraction;
  if (length < text.size() && (text[length] == 'e' || text[length] == 'E')) {
    size_t sign = length + 1 < text.size() && (text[length + 1] == '+' || text[length + 1] == '-') ? 1 : 0;
    size_t exponent = digitRun(text.substr(std::min(text.size(), length + 1 + sign)));
    if (exponent > 0) length += 1 + sign + exponent;
  }
  return length;
}

}  // namespace

int32 TextToInt32(std::string_view text) {
  bool negative = false;
  std::string_view digits = afterSign(text, &negative);
  digits = digits.substr(0, digitRun(digits));
  int64_t limit = negative ? -int64_t(std::numeric_limits<int32>::min()) : std::numeric_limits<int32>::max();
  int64_t value = 0;
  for (char c : digits) value = std::min<int64_t>(value * 10 + (c - '0'), limit);
  return int32(negative ? -value : value);
}

double TextToDouble(std::string_view text) {
  bool negative = false;
  std::string_view number = afterSign(text, &negative);
  number = number.substr(0, decimalLength(number));
  if (number.empty()) return 0;
  double value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Out of range: too large unless the exponent is negative.
    size_t e = number.find_first_of("eE");
    bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
  }
  return negative ? -value : value;
}
