// Text on its way to the terminal: printable UTF-8 passes as it is, and
// every byte a terminal could take as a control (C0, DEL, C1, and bytes
// that are no UTF-8, which 8-bit terminals read as C1) comes out as \xNN.
#include <gtest/gtest.h>

#include <string>

#include "platform/toolbox/TerminalText.h"

namespace {

TEST(PrintableText, ControlsAndBrokenUtf8AreEscapedTheRestKept) {
  const struct {
    const char* why;
    std::string text;
    std::string printed;
  } cases[] = {
      {"plain names stay", "planet & moon.q1q", "planet & moon.q1q"},
      {"UTF-8 stays", "M\xc3\xa4 \xe2\x82\xac \xf0\x9f\x8c\x8d", "M\xc3\xa4 \xe2\x82\xac \xf0\x9f\x8c\x8d"},
      {"an ESC sequence that retitles", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"line breaks and tabs forge lines", "a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
      {"DEL", "x\x7fy", "x\\x7Fy"},
      {"C1 CSI as UTF-8", "\xc2\x9b" "2J", "\\xC2\\x9B2J"},
      {"NBSP, the first printable after C1", "\xc2\xa0", "\xc2\xa0"},
      {"CSI as a lone 8-bit byte", "\x9b" "2J", "\\x9B2J"},
      {"an overlong ESC", "\xc0\x9b", "\\xC0\\x9B"},
      {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"a sequence cut short", "\xe2\x82", "\\xE2\\x82"},
      {"a NUL inside", std::string("a\0b", 3), "a\\x00b"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableText(c.text), c.printed) << c.why;
}

}  // namespace
