// Mac Roman text to and from Unicode (UTF-8), as CoreFoundation's string
// conversion does.
//
// The program's own strings are C strings in Mac Roman; wherever one leaves
// for the outside world (a terminal, a file name on this system) it passes
// through here. The conversion is iconv's MACINTOSH table: bytes 0..127 are
// ASCII, every byte 128..255 has its Unicode character, so Mac Roman always
// converts to UTF-8. The other way only text made of characters that Mac
// Roman holds converts; anything else (a character outside the table, bytes
// that are not UTF-8) fails as a whole.
#pragma once

#include <string>
#include <string_view>

// Empty only when the system lacks the conversion table.
std::string MacRomanToUTF8(std::string_view macRoman);

// False, with macRoman emptied, when the text has no Mac Roman form.
bool UTF8ToMacRoman(std::string_view utf8, std::string* macRoman);
