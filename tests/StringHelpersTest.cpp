// String helpers, file-name extensions and numbered names, number parsing
// that ignores the C locale, and Mac Roman conversion checked against the
// iconv program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "files/FileNameExtensions.h"
#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "files/StringHelpers.h"
#include "platform/cf/MacRoman.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Runs an in-place routine on a copy of the text in a roomy buffer.
std::string inPlace(void (*routine)(char*), const std::string& text) {
  // Copies the bytes without a terminator; the zeros added by the resize below supply it.
  std::vector<char> buffer(text.begin(), text.end());
  // The 64 extra zero bytes end the string and give the appending routines room to grow it:
  // "clouds" becomes "clouds.gif" in the same buffer.
  buffer.resize(text.size() + 64, '\0');
  routine(buffer.data());
  // Returned through a C string, so the result ends at the first NUL the routine left, whatever
  // stands behind it.
  return buffer.data();
}

// The buffer holds the whole name and its terminator, enough for ".q1q", where the extension is
// the entire name. It is filled with 'x', so an empty result for "a" can only come from a
// terminator the routine wrote itself.
std::string extension(const std::string& name) {
  std::vector<char> out(name.size() + 1, 'x');
  get_extender_with_dot(out.data(), name.c_str());
  return out.data();
}

// The buffer starts as "untouched", so an empty result shows that the routine cleared it. That is
// the case for 254 letters plus ".q1q": with " 2" the name needs 260 characters, more than the 256
// bytes given.
std::string renumbered(const std::string& name, int32 number) {
  char out[256] = "untouched";
  GenerateRenumbered_C_Filename(out, sizeof out, name.c_str(), number);
  return out;
}

// Converts to a Pascal string and back in one buffer and returns the length with the first three
// characters, so that 300 letters read as "255:qqq" in the table.
std::string viaStr255(const std::string& text) {
  std::vector<unsigned char> buffer(text.begin(), text.end());
  // A Str255 takes a length byte and up to 255 characters, hence at least 256 bytes even for an
  // empty text. A longer text gets one byte more than its size for its terminator: 301 for 300
  // letters.
  buffer.resize(std::max<size_t>(text.size() + 1, 256), 0);
  Cstring2Str255(buffer.data());
  // Byte 0 is the length and the characters start at byte 1; the length is passed on because a
  // Pascal string has no terminator.
  std::string pascal(reinterpret_cast<const char*>(buffer.data() + 1), buffer[0]);
  QemStr2552Cstring(buffer.data());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data())), pascal);
  return std::to_string(pascal.size()) + ":" + pascal.substr(0, 3);
}

// One row of the table: apply hides which helper runs and how its buffer is set up, so in-place
// routines and those with an output buffer share one loop.
struct TextCase {
  const char* why;
  std::function<std::string(const std::string&)> apply;
  std::string input;
  std::string expected;
};

// The table is built on the first call and kept, so the reference stays valid for the whole run.
// The lambdas capture nothing and can therefore outlive this call inside it.
const std::vector<TextCase>& textCases() {
  auto deSpace = [](const std::string& t) { return inPlace(deSpaceCString, t); };
  auto deSpaceDecimal = [](const std::string& t) { return inPlace(deSpaceCString_keeping_decimal, t); };
  auto htmlName = [](const std::string& t) { return inPlace(MakeCFilenameNonWeirdForHTMLDisplay, t); };
  auto strip = [](const std::string& t) { return inPlace(StripAnyExtender, t); };
  auto second = [](const std::string& t) { return renumbered(t, 2); };
  auto appendGif = [](const std::string& t) { return inPlace(AppendGIF, t); };
  auto appendJpg = [](const std::string& t) { return inPlace(AppendJPG, t); };
  // The inner lambda fixes the second argument; having no captures, it converts to the plain
  // function pointer inPlace takes.
  auto appendChar = [](const std::string& t) { return inPlace([](char* s) { AppendCharToCString(s, '!'); }, t); };
  // In the three folding rows the byte drops by 0x60: 0x8E to 0x2E, 0xA7 to 0x47, 0xE9 to 0x89.
  // The last is not folded again, though still above 127. A dot made by folding turns into '_',
  // while a dot already in the name stays.
  static const std::vector<TextCase> cases = {
      {"digits and signs survive, the rest goes", deSpace, "1 2.5%", "125"},
      {"keeping decimals keeps the point", deSpaceDecimal, "1 2.5%", "12.5"},
      {"an exponent letter is not a digit", deSpace, "-1e5", "-15"},
      {"an empty text stays empty", deSpace, "", ""},
      {"only the first 255 characters are looked at", deSpace, std::string(300, '7'), std::string(255, '7')},
      {"path separators become underscores", htmlName, "a/b:c\\d", "a_b_c_d"},
      {"a tab becomes a space", htmlName, "a\tb", "a b"},
      {"0x8E folds to '.', which becomes '_'", htmlName, "x\x8E", "x_"},
      {"0xA7 folds to 'G'", htmlName, "\xA7", "G"},
      {"0xE9 folds to 0x89, still above 127", htmlName, "\xE9", "\x89"},
      {"the name keeps its own dots", htmlName, "a.q1q", "a.q1q"},
      {"the last extension is cut", strip, "planet.final.q1q", "planet.final"},
      {"no dot, no change", strip, "planet", "planet"},
      {"a leading dot counts", strip, ".q1q", ""},
      {"the last extension with its dot", extension, "planet.final.q1q", ".q1q"},
      {"one character has no extension", extension, "a", ""},
      {"no dot, no extension", extension, "ab", ""},
      {"a trailing dot is a lone dot", extension, "ab.", "."},
      {"the number goes before the extension", second, "planet.q1q", "planet 2.q1q"},
      {"without an extension the number goes last", second, "planet", "planet 2"},
      {"a lone extension keeps its place", second, ".q1q", " 2.q1q"},
      {"only the last extension moves", second, "x.tar.gz", "x.tar 2.gz"},
      {"a trailing dot stays at the end", second, "ab.", "ab 2."},
      {"the 999th name", [](const std::string& t) { return renumbered(t, 999); }, "a.psd", "a 999.psd"},
      {"a numbered name that would not fit is empty", second, std::string(254, 'n') + ".q1q", ""},
      {"Str255 round trip of a short text", viaStr255, "planet", "6:pla"},
      {"Str255 of an empty text", viaStr255, "", "0:"},
      {"Str255 cuts at 255", viaStr255, std::string(300, 'q'), "255:qqq"},
      {"append .gif", appendGif, "clouds", "clouds.gif"},
      {"append .jpg", appendJpg, "clouds", "clouds.jpg"},
      {"append a character", appendChar, "hey", "hey!"},
  };
  return cases;
}

TEST(StringHelpers, TextCases) {
  for (const TextCase& c : textCases()) EXPECT_EQ(c.apply(c.input), c.expected) << c.why << " [" << c.input << "]";
}

TEST(StringHelpers, SearchesAndMatches) {
  // Longer than 32767, to reach the limit at which counting stops.
  std::string longText(40000, 'x');
  // All the calls run while the array is initialised, before the first comparison; a crash in one
  // of them therefore names no row. Positions count from 0, and -1 means not found.
  struct Case {
    const char* why;
    long got;
    long expected;
  } cases[] = {
      {"length of an empty string", qem_PIstrlen(""), 0},
      {"length of a null pointer", qem_PIstrlen(nullptr), 0},
      {"counting stops at 32767", qem_PIstrlen(longText.c_str()), 32767},
      {"found with case folded", findAinB(".q1q", "x.Q1Q", true), 1},
      {"not found with exact case", findAinB(".q1q", "x.Q1Q", false), -1},
      {"A longer than B", findAinB("abc", "ab", true), -1},
      {"empty A", findAinB("", "ab", true), -1},
      {"null B", findAinB("a", nullptr, true), -1},
      {"first occurrence", findAinB("an", "banana", false), 1},
      {"at the very end", findAinB("na", "bananx", false), 2},
      {"n = 0 matches anything", AMatchesB("zzz", "a", 0, 5), 1},
      {"three characters at position 1", AMatchesB(">yy", "a>yyb", 3, 1), 1},
      {"exact case differs", AMatchesB(">YY", "a>yyb", 3, 1), 0},
      {"case folded", AMatchesB_nocase(">YY", "a>yyb", 3, 1), 1},
      {"B too short from the position", AMatchesB("yb", "a>yyb", 3, 3), 0},
      {"A shorter than n", AMatchesB("ab", "ab", 5, 0), 0},
      {"position past B", AMatchesB("a", "ab", 1, 7), 0},
      {"jpeg in any case", IsJPEGFile("IMG.JPEG"), 1},
      {"jpg anywhere", IsJPEGFile("a.jpg.txt"), 1},
      {"no dot, no JPEG", IsJPEGFile("jpg"), 0},
      {"null is no JPEG", IsJPEGFile(nullptr), 0},
      {"gif in any case", IsGIFFile("sat.GIF"), 1},
      {"gif needs its dot", IsGIFFile("gif"), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.why;
}

TEST(StringHelpers, PascalHelpers) {
  // Length byte 5, then the characters; the rest of the array is zero.
  unsigned char pascal[256] = {5, 'h', 'e', 'l', 'l', 'o'};
  char text[256] = "untouched";
  EXPECT_EQ(CopyPascalToC(pascal, text), 5);
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(CopyPascalToC(nullptr, text), 0);
  // Written as a subtraction because 2147483648 does not fit an int, so the lowest value has no
  // direct int literal.
  NumToPascalString(-2147483647 - 1, pascal);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), "-2147483648");
  AppendCharToCString(nullptr, 'x');  // nothing, no crash
  Cstring2Str255(nullptr);
  QemStr2552Cstring(nullptr);
}

TEST(StringHelpers, FileKindMatches) {
  constexpr OSType kPresetType = 0x6A2F91C7;
  // The rows vary extension and type separately: either one is enough, but a name starting with
  // "._" is refused even when both match.
  struct Case {
    const char* name;
    OSType type;
    bool expected;
    const char* why;
  } cases[] = {
      {"old.Q1Q.bak", FourCC("TEXT"), true, "the extension may stand anywhere in the name"},
      {"notes.txt", kPresetType, true, "the type alone is enough"},
      {"notes.txt", FourCC("TEXT"), false, "neither type nor extension"},
      {"a.Q1Q", 0, true, "the extension in any case"},
      {"a.q1", 0, false, "part of the extension is not enough"},
      {"._x.q1q", FourCC("TEXT"), false, "a sidecar is never a preset"},
      {"._x.q1q", kPresetType, false, "not even with the preset's type"},
  };
  for (const Case& c : cases) EXPECT_EQ(MacFileKindMatches(c.name, c.type, ".q1q", kPresetType), c.expected) << c.why;
}

TEST(NumberText, ParsesLikeTheStringScanners) {
  // Leading spaces and a sign are accepted and parsing stops at the first character that does not
  // belong, so "  -17x" gives -17. Values outside 32 bits are held at the nearest limit instead of
  // wrapping.
  struct IntCase {
    const char* text;
    int32 expected;
  } ints[] = {{"42", 42}, {"  -17x", -17}, {"+5", 5}, {"abc", 0}, {"12.9", 12}, {"", 0},
              {"99999999999", std::numeric_limits<int32>::max()}, {"-99999999999", std::numeric_limits<int32>::min()}};
  for (const IntCase& c : ints) EXPECT_EQ(MacCStringToNum(c.text), c.expected) << c.text;
  EXPECT_EQ(MacCStringToNum(nullptr), 0);
  // Only decimal notation counts: "inf" and "nan" give 0, though strtod would accept them, and
  // "0x10" stops after its first 0. An exponent without digits is dropped, so "1e" is 1.
  struct FloatCase {
    const char* text;
    double expected;
  } floats[] = {{"12.5", 12.5}, {"-1e5", -100000}, {".5", 0.5}, {"5.", 5}, {"1e", 1}, {" 3.25 kg", 3.25},
                {"abc", 0}, {"inf", 0}, {"nan", 0}, {"0x10", 0}, {"1e-999", 0}, {"-", 0}, {".", 0}};
  // Exact comparison works because the expected fractions, such as 12.5 and 3.25, have exact
  // binary forms.
  for (const FloatCase& c : floats) EXPECT_EQ(MacCStringToFloat(c.text), c.expected) << c.text;
  // Too large a number becomes infinity with its sign, while one too small, "1e-999" above,
  // becomes 0.
  EXPECT_EQ(MacCStringToFloat("1e999"), HUGE_VAL);
  EXPECT_EQ(MacCStringToFloat("-1e999"), -HUGE_VAL);
  EXPECT_EQ(MacCStringToFloat(nullptr), 0);
}

// Under a German locale the C library's own parser stops at the '.'; ours
// must not. The locale is compiled into a scratch folder with localedef.
TEST(NumberText, IgnoresTheLocaleDecimalComma) {
  ScratchFolder folder;
  if (!RunCommand("localedef -i de_DE -f UTF-8 " + ShellQuote(folder.pathOf("de_DE.UTF-8")) + " 2>/dev/null"))
    GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here (Debian package locales): the locale test is skipped";
  // Has to be set before setlocale, which looks in this folder for the locale just compiled.
  setenv("LOCPATH", folder.path().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  // All three numbers are parsed while the German locale is active and checked only after it is
  // put back, so a failing check cannot leave the process in that locale.
  double systems = std::strtod("12.5", nullptr);
  double ours = MacCStringToFloat("12.5");
  // In German notation the '.' groups thousands; the integer parser must still stop there and give
  // 1, not 1234.
  int32 integer = MacCStringToNum("1.234");
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  EXPECT_EQ(systems, 12.0) << "the locale did not take: this test proves nothing";
  EXPECT_EQ(ours, 12.5);
  EXPECT_EQ(integer, 1);
}

// Every byte 1..255 through our conversion and through the iconv program.
TEST(MacRoman, MatchesIconvBothWays) {
  ScratchFolder folder;
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += char(byte);
  folder.write("roman", all);
  std::optional<std::string> theirs =
      RunCommand("iconv -f MACINTOSH -t UTF-8 " + ShellQuote(folder.pathOf("roman")));
  if (!theirs) GTEST_SKIP() << "the iconv program cannot convert from MACINTOSH here";
  EXPECT_EQ(MacRomanToUTF8(all), *theirs);
  std::string back;
  // The way back starts from iconv's text, not from our own output, so an error made alike in both
  // our directions cannot cancel itself out.
  EXPECT_TRUE(UTF8ToMacRoman(*theirs, &back));
  EXPECT_EQ(back, all);
}

TEST(MacRoman, TextWithoutAMacRomanFormFailsWhole) {
  // Filled beforehand, so the check for an empty text proves that a failed conversion clears the
  // output and does not keep the convertible "planet ".
  std::string out = "stale";
  EXPECT_FALSE(UTF8ToMacRoman("planet \xE6\x97\xA5.q1q", &out)) << "a CJK character";
  EXPECT_EQ(out, "");
  EXPECT_FALSE(UTF8ToMacRoman("\xFF", &out)) << "not UTF-8";
  // The bytes C3 A9 are U+00E9, e with an acute accent, which Mac Roman holds in the single byte
  // 0x8E.
  EXPECT_TRUE(UTF8ToMacRoman("caf\xC3\xA9", &out));
  EXPECT_EQ(out, "caf\x8E");
}

}  // namespace
