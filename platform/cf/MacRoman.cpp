#include "platform/cf/MacRoman.h"

#include <iconv.h>

namespace {

// Converts the whole text through iconv; false when any of it does not convert.
bool convert(const char* from, const char* to, std::string_view text, std::string* out) {
  out->clear();
  iconv_t converter = iconv_open(to, from);
  if (converter == iconv_t(-1)) return false;
  // One Mac Roman byte becomes at most 3 UTF-8 bytes; UTF-8 never grows into Mac Roman.
  std::string result(text.size() * 3, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* next = result.data();
  size_t outLeft = result.size();
  size_t done = iconv(converter, &in, &inLeft, &next, &outLeft);
  bool ok = done != size_t(-1) && inLeft == 0 && iconv(converter, nullptr, nullptr, &next, &outLeft) != size_t(-1);
  iconv_close(converter);
  if (!ok) return false;
  result.resize(result.size() - outLeft);
  *out = std::move(result);
  return true;
}

}  // namespace

std::string MacRomanToUTF8(std::string_view macRoman) {
  std::string utf8;
  convert("MACINTOSH", "UTF-8", macRoman, &utf8);
  return utf8;
}

bool UTF8ToMacRoman(std::string_view utf8, std::string* macRoman) {
  return convert("UTF-8", "MACINTOSH", utf8, macRoman);
}
