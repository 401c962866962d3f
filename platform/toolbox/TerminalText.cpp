/*
 * Walks the text from left to right, asking at each position for the length of a printable UTF-8
 * sequence. A length copies that many bytes; 0 escapes a single byte and tries again at the next.
 */
#include "platform/toolbox/TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at text[at] that encodes a
// printable character (no control, no surrogate, no overlong form), or 0.
size_t printableSequenceAt(std::string_view text, size_t at) {
  // Reads past the end give 0, which is no continuation byte, so a cut-off sequence is refused.
  auto byte = [&](size_t i) { return at + i < text.size() ? uint8_t(text[at + i]) : uint8_t(0); };
  uint8_t lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4) return 0;
  uint32_t code = lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Indexed by length: E0 80 AF decodes to 0x2F, below 0x800, so it is overlong.
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  bool control = code <= 0x9F, surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code < kSmallest[length] || code > 0x10FFFF || control || surrogate ? 0 : length;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string printable;
  printable.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (size_t length = printableSequenceAt(text, at)) {
      printable.append(text.substr(at, length));
      at += length;
      continue;
    }
    // Backslash, x, two digits and the terminating NUL.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(uint8_t(text[at])));
    printable += escaped;
    ++at;
  }
  return printable;
}
