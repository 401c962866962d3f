// Text on its way to the terminal (the program's messages on stderr): file
// names and other outside text in them may hold control bytes, and an
// escape sequence written as it is can retitle, recolour or clear the
// user's terminal or forge lines.
//
// PrintableText keeps printable UTF-8 as it is and writes every other byte
// as \xNN: the C0 controls (line breaks and tabs included), DEL, the C1
// controls (U+0080 to U+009F) and bytes that are not UTF-8. Nothing else
// changes, so a plain name reads the same.
#pragma once

#include <string>
#include <string_view>

std::string PrintableText(std::string_view text);
