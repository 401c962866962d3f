// Descriptor text: one key a line, read and written back unchanged.
#include <gtest/gtest.h>

#include "host/DescriptorText.h"

namespace {

// The text is already in the exact form the formatter writes, so the round trip can be checked as
// plain string equality.
TEST(DescriptorText, ReadsEveryTypeAndWritesItBack) {
  const char* text =
      "0001 integer 255\n"
      "0039 float -0.68000000000000005\n"
      "0020 boolean true\n"
      "VQky enum VQty:VQ14\n";
  DescriptorItems items;
  std::string error;
  ASSERT_TRUE(ParseDescriptorText(text, &items, &error)) << error;
  // Stops the test here on a wrong count, since the lines below index up to items[3].
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].key, FourCC("0001"));
  EXPECT_EQ(items[0].integer, 255);
  // Exact equality holds because -0.68000000000000005 and -0.68 read as the same double.
  EXPECT_EQ(items[1].real, -0.68);
  EXPECT_TRUE(items[2].flag);
  EXPECT_EQ(items[3].enumType, FourCC("VQty"));
  EXPECT_EQ(items[3].enumValue, FourCC("VQ14"));
  EXPECT_EQ(FormatDescriptorText(items), text);
}

// 0.1 + 0.2 is 0.30000000000000004, not 0.3, so a formatter that wrote too few digits would fail
// here.
TEST(DescriptorText, FloatsSurviveTheRoundTripExactly) {
  DescriptorItems items{DescriptorItem{.key = FourCC("0057"), .type = typeFloat, .real = 0.1 + 0.2}};
  DescriptorItems back;
  std::string error;
  ASSERT_TRUE(ParseDescriptorText(FormatDescriptorText(items), &back, &error)) << error;
  EXPECT_EQ(back[0].real, 0.1 + 0.2);
}

// A '#' that begins a word starts a comment, at the start of a line or
// after a setting (a trailing comment was read as a fourth word before).
TEST(DescriptorText, SkipsBlankLinesAndComments) {
  DescriptorItems items;
  std::string error;
  ASSERT_TRUE(ParseDescriptorText("\n# a comment\n   \n  #indented\n0014 integer 80\n0015 integer 30   # size\n"
                                  "0022 integer 7\t#tab # twice\n0023 integer 9 #\n",
                                  &items, &error))
      << error;
  // Blank, space-only and comment lines yield no item, so only the four settings count.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].integer, 80);
  EXPECT_EQ(items[1].integer, 30);
  EXPECT_EQ(items[2].integer, 7);
  EXPECT_EQ(items[3].integer, 9);
}

TEST(DescriptorText, BadLinesAreNamed) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"0014 integer\n", "line 1: expected KEY TYPE VALUE"},
      {"0014 integer 80 extra\n", "line 1: expected KEY TYPE VALUE"},
      {"0014 integer 80#not-a-comment\n", "line 1: value '80#not-a-comment' does not fit type integer"},
      {"0014 integer # 80\n", "line 1: expected KEY TYPE VALUE"},
      {"\n001 integer 80\n", "line 2: key '001' is not four characters"},
      {"0014 text hello\n", "line 1: type 'text' is not integer, float, boolean or enum"},
      {"0014 integer 8x\n", "line 1: value '8x' does not fit type integer"},
      {"0014 integer 99999999999\n", "line 1: value '99999999999' does not fit type integer"},
      {"0020 boolean maybe\n", "line 1: value 'maybe' does not fit type boolean"},
      {"VQky enum VQ04\n", "line 1: value 'VQ04' does not fit type enum"},
      {"0039 float 1.5e999\n", "line 1: value '1.5e999' does not fit type float"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left by the one before cannot satisfy the comparison.
    DescriptorItems items;
    std::string error;
    EXPECT_FALSE(ParseDescriptorText(c.text, &items, &error)) << c.text;
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace
