/*
 * Implements reference-counted strings that are held as UTF-8 whatever encoding they came in. Mac
 * Roman text is converted as a string is created and converted back when a caller asks for it.
 * Strings from CFSTR carry a count of 0, which makes retain and release leave them alone; created
 * strings start at 1 and are deleted when their count returns to 0.
 */
#include "platform/cf/CFString.h"

#include <cstring>
#include <map>
#include <memory>

#include "platform/cf/MacRoman.h"

struct OpaqueCFString {
  std::string utf8;
  int references;  // 0 for constant strings
};

namespace {

// Counts created strings only; constants never enter it.
int liveStrings = 0;

// Mac Roman byte of each UTF-8 character above ASCII.
const std::map<std::string, char>& macRomanOfUTF8() {
  // Built once by inverting MacRomanToUTF8 over bytes 128 to 255, so both directions use the same
  // mapping.
  static const auto* table = [] {
    auto* made = new std::map<std::string, char>;
    for (int byte = 128; byte < 256; ++byte) {
      std::string one(1, char(byte));
      (*made)[MacRomanToUTF8(one)] = char(byte);
    }
    return made;
  }();
  return *table;
}

size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  return 4;
}

bool utf8ToMacRoman(const std::string& utf8, std::string* macRoman) {
  macRoman->clear();
  for (size_t i = 0; i < utf8.size();) {
    size_t length = utf8SequenceLength(static_cast<unsigned char>(utf8[i]));
    if (length == 1) {
      macRoman->push_back(utf8[i++]);
      continue;
    }
    auto found = macRomanOfUTF8().find(utf8.substr(i, length));
    // One character without a Mac Roman byte fails the whole conversion; CFStringGetCString then
    // returns before touching the caller's buffer.
    if (found == macRomanOfUTF8().end()) return false;
    macRoman->push_back(found->second);
    i += length;
  }
  return true;
}

}  // namespace

CFStringRef CFSTR(const char* literal) {
  static auto* constants = new std::map<std::string, std::unique_ptr<OpaqueCFString>>;
  // Keyed by the text, so equal literals share one reference.
  auto& string = (*constants)[literal];
  if (!string) string = std::make_unique<OpaqueCFString>(OpaqueCFString{literal, 0});
  return string.get();
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
  if (!text) return nullptr;
  if (encoding != kCFStringEncodingMacRoman && encoding != kCFStringEncodingUTF8) return nullptr;
  ++liveStrings;
  return new OpaqueCFString{encoding == kCFStringEncodingUTF8 ? std::string(text) : MacRomanToUTF8(text), 1};
}

bool CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  if (!string || !buffer || bufferSize <= 0) return false;
  std::string converted;
  if (encoding == kCFStringEncodingUTF8) converted = string->utf8;
  else if (encoding != kCFStringEncodingMacRoman || !utf8ToMacRoman(string->utf8, &converted)) return false;
  // The terminating zero needs room too: five bytes of text fit a buffer of six, not five.
  if (CFIndex(converted.size()) >= bufferSize) return false;
  std::memcpy(buffer, converted.c_str(), converted.size() + 1);
  return true;
}

CFIndex CFStringGetLength(CFStringRef string) {
  if (!string) return 0;
  CFIndex characters = 0;
  // Continuation bytes (10xxxxxx) are skipped, so a two-byte character such as C3 A9 counts once.
  for (unsigned char byte : string->utf8) characters += (byte & 0xC0) != 0x80;
  return characters;
}

CFStringRef CFRetain(CFStringRef string) {
  if (string && string->references > 0) ++const_cast<OpaqueCFString*>(string)->references;
  return string;
}

void CFRelease(CFStringRef string) {
  if (!string || string->references == 0) return;
  auto* owned = const_cast<OpaqueCFString*>(string);
  if (--owned->references > 0) return;
  --liveStrings;
  delete owned;
}

const std::string& CFStringUTF8(CFStringRef string) {
  static const std::string empty;
  return string ? string->utf8 : empty;
}

int CFStringLiveCount() { return liveStrings; }
