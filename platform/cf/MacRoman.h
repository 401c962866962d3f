// Mac Roman text to UTF-8, as CoreFoundation's string conversion does.
//
// The program's own strings are C strings in Mac Roman; wherever one leaves
// for the outside world (a terminal, a file name on this system) it passes
// through here. Bytes 0..127 are ASCII; 128..255 map through the Mac Roman
// table to their Unicode characters.
#pragma once

#include <string>
#include <string_view>

std::string MacRomanToUTF8(std::string_view macRoman);
