/*
 * Converts, compares, searches and rewrites short texts in place or in buffers the caller owns.
 * Nearly every length comes from qem_PIstrlen, so its 16-bit cap and its 0 for null carry over to
 * the routines built on it. The two comparisons share one bounds-checked matcher, and the
 * file-type tests and the search share its character loop.
 */
#include "files/StringHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/cf/NumberText.h"

namespace {

constexpr int kStr255Capacity = 255;

char foldASCII(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool isKeptCharacter(char c, bool keepDecimal) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || (keepDecimal && c == '.');
}

// The n characters at a and at b compare equal.
bool sameCharacters(const char* a, const char* b, int16 n, bool foldCase) {
  for (int16 i = 0; i < n; ++i)
    if (foldCase ? foldASCII(a[i]) != foldASCII(b[i]) : a[i] != b[i]) return false;
  return true;
}

Boolean matches(const char* a, const char* b, int16 n, int16 position, bool foldCase) {
  if (n <= 0) return true;
  // The lengths are checked before any character is compared, so sameCharacters stays inside both
  // texts. A position past the end of b makes the difference negative, which is below n and fails
  // too.
  if (!a || !b || position < 0 || qem_PIstrlen(a) < n || qem_PIstrlen(b) - position < n) return false;
  return sameCharacters(a, b + position, n, foldCase);
}

}  // namespace

int16 qem_PIstrlen(const char* text) {
  if (!text) return 0;
  int16 length = 0;
  while (length < kMaxCountedLength && text[length] != '\0') ++length;
  return length;
}

void PIstrcpy(char* destination, const char* source) { std::strcpy(destination, source); }

void PIstrcat(char* destination, const char* source) { std::strcat(destination, source); }

void AppendCharToCString(char* text, char c) {
  if (!text) return;
  int16 length = qem_PIstrlen(text);
  // The new character overwrites the NUL, so the buffer needs one spare byte for the new NUL.
  text[length] = c;
  text[length + 1] = '\0';
}

void deSpaceCString(char* text) { deSpaceCString_core(text, false); }

void deSpaceCString_keeping_decimal(char* text) { deSpaceCString_core(text, true); }

void deSpaceCString_core(char* text, Boolean keepDecimal) {
  if (!text || text[0] == '\0') return;
  char copy[kStr255Capacity + 1];
  size_t length = std::min<size_t>(size_t(qem_PIstrlen(text)), kStr255Capacity);
  // Filtering reads from this copy while text is rewritten. Without decimals "12 px, -3.5" becomes
  // "12-35"; with them, "12-3.5".
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  int kept = 0;
  for (const char* c = copy; *c; ++c)
    if (isKeptCharacter(*c, keepDecimal)) text[kept++] = *c;
  text[kept] = '\0';
}

int32 MacCStringToNum(const char* text) { return text ? TextToInt32(text) : 0; }

double MacCStringToFloat(const char* text) { return text ? TextToDouble(text) : 0; }

void QemStr2552Cstring(unsigned char* buffer) {
  if (!buffer) return;
  // The length must be read first, because the move overwrites byte 0 with the first character.
  uint8 length = buffer[0];
  std::memmove(buffer, buffer + 1, kStr255Capacity);
  buffer[length] = '\0';
}

void Cstring2Str255(unsigned char* buffer) {
  if (!buffer) return;
  size_t length = std::min<size_t>(size_t(qem_PIstrlen(reinterpret_cast<const char*>(buffer))), kStr255Capacity);
  std::memmove(buffer + 1, buffer, length);
  // Byte 0 holds the first character until the move is done, so the length is stored last.
  buffer[0] = uint8(length);
}

int16 CopyPascalToC(const unsigned char* pascal, char* text) {
  if (!pascal || !text) return 0;
  std::memcpy(text, pascal + 1, pascal[0]);
  text[pascal[0]] = '\0';
  return pascal[0];
}

void NumToPascalString(int32 number, unsigned char* destination) {
  if (!destination) return;
  // The longest number, -2147483648, takes 11 characters and a NUL.
  char digits[16];
  int length = std::snprintf(digits, sizeof digits, "%d", int(number));
  destination[0] = uint8(length);
  std::memcpy(destination + 1, digits, size_t(length));
}

Boolean AMatchesB(const char* a, const char* b, int16 n, int16 position) { return matches(a, b, n, position, false); }

Boolean AMatchesB_nocase(const char* a, const char* b, int16 n, int16 position) {
  return matches(a, b, n, position, true);
}

int16 findAinB(const char* a, const char* b, Boolean foldCase) {
  int16 lengthA = qem_PIstrlen(a), lengthB = qem_PIstrlen(b);
  if (lengthA == 0 || lengthB == 0 || lengthA > lengthB) return -1;
  // The last start tried is where a still fits: for 2 characters in 5, positions 0 to 3.
  for (int16 position = 0; position <= lengthB - lengthA; ++position)
    if (sameCharacters(a, b + position, lengthA, foldCase)) return position;
  return -1;
}

Boolean IsJPEGFile(const char* name) { return findAinB(".jpg", name, true) >= 0 || findAinB(".jpeg", name, true) >= 0; }

Boolean IsGIFFile(const char* name) { return findAinB(".gif", name, true) >= 0; }

void AppendGIF(char* text) { PIstrcat(text, ".gif"); }

void AppendJPG(char* text) { PIstrcat(text, ".jpg"); }

void MakeCFilenameNonWeirdForHTMLDisplay(char* name) {
  if (!name) return;
  int16 length = qem_PIstrlen(name);
  for (int16 i = 0; i < length; ++i) {
    auto c = uint8(name[i]);
    if (c < 32) c = ' ';
    // 0x8E would become 14 + 32 = 46, a '.', and so turns into '_'. This step comes before the
    // separator test, which then also catches a '/' made from 0x8F.
    if (c >= 128) c = uint8((c & 127) + 32) == '.' ? '_' : uint8((c & 127) + 32);
    if (c == '/' || c == ':' || c == '\\') c = '_';
    name[i] = char(c);
  }
}
