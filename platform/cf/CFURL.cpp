/*
 * Makes and frees heap-allocated URL objects, each holding its own copy of a text that passed the
 * absolute-address check.
 */
#include "platform/cf/CFURL.h"

#include <cctype>

struct OpaqueCFURL {
  std::string text;
};

namespace {

bool isAbsoluteAddress(const std::string& text) {
  // Only the first colon ends the scheme, so "a:b:c" has scheme "a", while ":x" fails for its
  // empty scheme.
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  // Bytes of non-ASCII UTF-8 characters are 0x80 or above, so they fail here.
  for (unsigned char c : text)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

}  // namespace

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef text, CFURLRef base) {
  if (!text || base || !isAbsoluteAddress(CFStringUTF8(text))) return nullptr;
  return new OpaqueCFURL{CFStringUTF8(text)};
}

void CFURLRelease(CFURLRef url) { delete url; }

const std::string& CFURLText(CFURLRef url) {
  static const std::string none;
  return url ? url->text : none;
}
