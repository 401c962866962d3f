// The cloud sources: the built-in table, the list file against one built
// by an independent script, damaged lists that must change nothing, and the
// completion of URL templates with the date on a fixed clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "clouds/CloudServers.h"
#include "clouds/CloudSources.h"
#include "clouds/UrlCompletion.h"
#include "tests/support/CloudTestSupport.h"
#include "tests/support/Python.h"

namespace {

// The clock reading 2007-03-05 02:00 (seconds since 1904).
constexpr uint32 kMarch5At2 = 3255904800u;

class CloudSources : public ::testing::Test {
 protected:
  std::string list() { return cloud.prefs.read(kSourceListFileName); }
  void writeList(const std::string& bytes) { cloud.prefs.write(kSourceListFileName, bytes); }
  // Clears the flag first, so that a 1 afterwards proves this read succeeded and is not left over
  // from an earlier one.
  void reload() {
    cloud.s().urlListLoaded = 0;
    ReadKesmaURLs(cloud.g());
  }
  CloudInstance cloud;
  ScopedEnv noStandIn{"KESMARA_CLOUD_SERVER", nullptr};
};

// Most significant byte first, whatever the machine. The cast keeps the shifts well defined for
// negative values: -1 becomes FF FF FF FF, and 90000 becomes 00 01 5F 90.
std::string word(int32 v) {
  uint32 u = uint32(v);
  return {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
}

// One present entry with the given URL and name lengths and texts.
std::string entry(const std::string& url, const std::string& name, int32 urlLength, int32 nameLength) {
  // A present entry starts with 0 where an absent one has -1. Fractions travel as whole numbers,
  // so 100000 is 1.0 and 50000 is 0.5. The lengths are passed apart from the texts so that a case
  // can state a false one; a true length leaves out the closing zero.
  std::string e = word(0);
  for (int i = 0; i < 6; ++i) e += word(100000);
  for (int32 v : {-1, -1, 1, 0, 0}) e += word(v);
  e += word(50000);
  for (int i = 0; i < 8; ++i) e += word(0);
  e += word(urlLength) + url + std::string(1, '\0') + word(nameLength) + name + std::string(1, '\0');
  return e;
}

// Version 7 differs from the built-in table's 6, which makes it visible whose version is in force.
std::string header() { return word(kCloudListMagic) + word(7); }

std::string absentEntries(int count) {
  std::string s;
  // An absent entry is this one word, with no fields after it.
  for (int i = 0; i < count; ++i) s += word(-1);
  return s;
}

TEST_F(CloudSources, WithoutAListTheBuiltInTableServes) {
  CloudDescriptor d{};
  ASSERT_EQ(GetCloudInfo(0, &d, cloud.g()), kCloudInfoFound);
  EXPECT_STREQ(d.name, "GOES-10 infrared 18 km");
  EXPECT_EQ(std::string(d.url), std::string(kWeatherDataServer) + "/data/west/latest_westirhem.gif");
  EXPECT_EQ(cloud.s().urlListVersion, 6);
  EXPECT_EQ(GetCloudInfo(10, &d, cloud.g()), kCloudInfoNoSuchSource);
  EXPECT_EQ(GetCloudInfo(-1, &d, cloud.g()), kCloudInfoNoSuchSource);
  EXPECT_EQ(GetCloudInfo(0, nullptr, cloud.g()), kCloudInfoNoDestination);
  // Even when it refuses, this call fills the descriptor with placeholders, so nothing of source 0
  // from the first call may remain.
  EXPECT_EQ(GetCloudInfoHardcoded(10, &d), kCloudInfoNoSuchSource);
  EXPECT_STREQ(d.name, "n/a");
  EXPECT_FLOAT_EQ(d.darkThreshold, 0.5f);
}

TEST_F(CloudSources, TheWrittenListEqualsTheIndependentScriptsByteForByte) {
  // Comes before the skip, so that writing the list is checked even where there is no Python.
  ASSERT_EQ(WriteKesmaURLs(), noErr);
  std::optional<std::string> python = FindPython();
  if (!python) GTEST_SKIP() << "no python3 to build the list independently";
  std::string script = std::string(KESMARA_SOURCE_DIR) + "/tests/tools/cloud_list.py";
  std::string expected = cloud.prefs.pathOf("expected");
  ASSERT_TRUE(RunCommand(ShellQuote(*python) + " " + ShellQuote(script) + " " + ShellQuote(kWeatherDataServer) + " " +
                         ShellQuote(kSatelliteArchiveServer) + " " + ShellQuote(expected)));
  EXPECT_EQ(HexOfFileByXxd(cloud.prefs.pathOf(kSourceListFileName)), HexOfFileByXxd(expected));
}

TEST_F(CloudSources, AWrittenListReadsBackAsTheTable) {
  ASSERT_EQ(WriteKesmaURLs(), noErr);
  reload();
  ASSERT_EQ(cloud.s().urlListLoaded, 1);
  EXPECT_EQ(cloud.s().urlListVersion, 6);
  for (int32 source = 0; source < kCloudSourceCount; ++source) {
    SCOPED_TRACE(source);
    const CloudDescriptor& slot = cloud.s().cloudSlots[source];
    CloudDescriptor table{};
    bool builtIn = GetCloudInfoHardcoded(source, &table) == kCloudInfoFound;
    // Sources the table lacks must come back as absent, not as empty entries that count as valid.
    ASSERT_EQ(slot.valid, builtIn ? 1 : 0);
    if (!builtIn) continue;
    EXPECT_STREQ(slot.url, table.url);
    EXPECT_STREQ(slot.name, table.name);
    // Near rather than equal, because the fractions were rounded to whole numbers in the file.
    EXPECT_NEAR(slot.whiteLevel, table.whiteLevel, 1e-5);
    EXPECT_NEAR(slot.diskWidth, table.diskWidth, 1e-3);
    EXPECT_EQ(slot.healIndexB, table.healIndexB);
    EXPECT_EQ(slot.timeMode, table.timeMode);
  }
  // The white level 0.9 of source 0 travels as 90000.
  EXPECT_EQ(list().substr(8 + 4 + 5 * 4, 4), word(90000));
}

TEST_F(CloudSources, ListsThatEndEarlyOrOverflowAFieldChangeNothing) {
  ASSERT_EQ(WriteKesmaURLs(), noErr);
  std::string whole = list();
  reload();
  ASSERT_EQ(cloud.s().urlListLoaded, 1);
  // A copy by value, taken while the good list is loaded, to compare with after each damaged read.
  CloudDescriptor before = cloud.s().cloudSlots[3];
  std::string longText(300, 'x');
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The made-up lists hold twelve entries in all, one present and eleven absent, so nothing but
  // the tested field is wrong with them. The foreign magic likewise replaces four bytes of an
  // otherwise good list.
  const Case cases[] = {
      {"ends after the version", header()},
      {"cut in the fifth entry", whole.substr(0, whole.size() / 2)},
      {"cut in the last entry", whole.substr(0, whole.size() - 2)},
      {"a 300-character URL", header() + entry("http://a/" + longText, "n", 309, 1) + absentEntries(11)},
      {"a length past the field", header() + entry("http://a/b", "n", 260, 1) + absentEntries(11)},
      {"a negative length", header() + entry("http://a/b", "n", -5, 1) + absentEntries(11)},
      {"a foreign magic", word(0x12345678) + whole.substr(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeList(c.bytes);
    ReadKesmaURLs(cloud.g());
    EXPECT_EQ(cloud.s().urlListLoaded, 1);
    // Several of these lists carry version 7 in a sound header, so the version must not be taken
    // over before the whole list has been read.
    EXPECT_EQ(cloud.s().urlListVersion, 6);
    EXPECT_EQ(std::memcmp(&cloud.s().cloudSlots[3], &before, sizeof before), 0);
    // The second pass starts with no list loaded: the damaged one must not set the flag either.
    cloud.s().urlListLoaded = 0;
    ReadKesmaURLs(cloud.g());
    EXPECT_EQ(cloud.s().urlListLoaded, 0) << "a damaged list never loads";
    // Restores the state that the first pass of the next case starts from.
    cloud.s().urlListLoaded = 1;
  }
}

TEST_F(CloudSources, AListReplacesTheTableWholeAndKeepsOnlyWebAddresses) {
  // With its closing zero this name takes 260 bytes; the test above has a length of 260 refused.
  std::string name(259, 'n');
  writeList(header() + entry("https://mirror/a.gif", name, 20, 259) + entry("file:///etc/passwd", "local", 18, 5) +
            absentEntries(9) + entry("HTTP://x/y.jpg", "twelfth", 14, 7));
  reload();
  ASSERT_EQ(cloud.s().urlListLoaded, 1);
  EXPECT_EQ(cloud.s().urlListVersion, 7);
  CloudDescriptor d{};
  ASSERT_EQ(GetCloudInfo(0, &d, cloud.g()), kCloudInfoFound);
  EXPECT_STREQ(d.url, "https://mirror/a.gif");
  EXPECT_EQ(std::string(d.name), name);
  EXPECT_EQ(GetCloudInfo(1, &d, cloud.g()), kCloudInfoNoSuchSource) << "only http and https";
  EXPECT_EQ(GetCloudInfo(2, &d, cloud.g()), kCloudInfoNoSuchSource) << "the list is the whole table";
  EXPECT_EQ(GetCloudInfo(11, &d, cloud.g()), kCloudInfoFound);
  EXPECT_EQ(GetCloudInfo(12, &d, cloud.g()), kCloudInfoNoSuchSource);
}

TEST_F(CloudSources, TheStandInServerTakesTheHostsPlace) {
  // Set after the fixture was built and without a reload, so the variable has to be looked up no
  // earlier than the call below. Only the host part changes; the path stays that of source 1.
  ScopedEnv standIn{"KESMARA_CLOUD_SERVER", "http://127.0.0.1:8123"};
  CloudDescriptor d{};
  ASSERT_EQ(GetCloudInfo(1, &d, cloud.g()), kCloudInfoFound);
  EXPECT_STREQ(d.url, "http://127.0.0.1:8123/data/west/latest_westwvhem.gif");
}

struct TokenCase {
  // Becomes part of the gtest name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* templateText;
  int32 timeMode;
  const char* expected;
};

class UrlCompletion : public ::testing::TestWithParam<TokenCase> {};

TEST_P(UrlCompletion, OnAFixedClock) {
  const TokenCase& c = GetParam();
  CloudDescriptor d{};
  // The URL is completed in place, so the same array holds the template and then the longer
  // result.
  std::strcpy(d.url, c.templateText);
  d.timeMode = c.timeMode;
  ASSERT_TRUE(CompleteCloudURL(&d, kMarch5At2));
  EXPECT_STREQ(d.url, c.expected);
}

// Mode 3 fills the tokens from 48 hours before the clock, here 2007-03-03 02:00, with >p and >q
// lacking leading zeros. Modes 1 and 2 append ten digits and .gif instead. In ">x>>d" the unknown
// >x and the first > of the pair stay, and >d becomes 03. Other modes leave the text as it is,
// which still counts as success.
const TokenCase kTokenCases[] = {
    {"Mode3Archive", ">c>y/>p/>q/2100/>c>y_>p_>q_2100", 3, "2007/3/3/2100/2007_3_3_2100"},
    {"Mode1", "a/", 1, "a/0703031200.gif"},
    {"Mode2", "a/", 2, "a/0703050000.gif"},
    {"Mode0", ">y>m", 0, ">y>m"},
    {"UnknownMode", ">y", 9, ">y"},
    {"LoneMarkers", ">x>>d", 3, ">x>03"},
    {"NoTokens", "http://h/p.gif", 3, "http://h/p.gif"},
    {"Empty", "", 3, ""},
    {"TrailingMarker", "a>", 3, "a>"},
    {"EveryToken", ">c>y>m>d>h>i>j>k>l>n>p>q", 3, "2007030302000000000033"},
};

INSTANTIATE_TEST_SUITE_P(Tokens, UrlCompletion, ::testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UrlCompletionHours, HoursTakenDownToTheirSteps) {
  CloudDescriptor d{};
  std::strcpy(d.url, ">h>i>j>k>l>n");
  d.timeMode = 3;
  ASSERT_TRUE(CompleteCloudURL(&d, kMarch5At2 + 21 * 3600 + 59 * 60));  // 48 hours before 03-05 23:59
  // Hour 23 stays whole for >h; taken down to multiples of 3, 4, 6, 8 and 12 it gives 21, 20, 18,
  // 16 and 12. At 02:00 these five would all be 00 and could not be told apart.
  EXPECT_STREQ(d.url, "232120181612");
}

TEST(UrlCompletionHours, AnAppendedDateThatDoesNotFitIsRefused) {
  CloudDescriptor d{};
  // Only 250 bytes are set; the zero that ends the string comes from the empty initialiser. Mode 1
  // would add 14 characters, making 264, and the refusal must leave the original text uncut.
  std::memset(d.url, 'a', 250);
  d.timeMode = 1;
  EXPECT_FALSE(CompleteCloudURL(&d, kMarch5At2));
  EXPECT_EQ(std::strlen(d.url), 250u);
}

}  // namespace
