// The text/uri-list a program hands over when it drags files onto the
// dialog: only local files of this machine come out, in order, and a list
// of any length gives no more than asked for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files/FileUris.h"

namespace {

using namespace std::string_literals;

// The buffer starts zeroed and gethostname is offered one byte less than its size, so the last
// byte stays NUL and a name cut at the limit still ends properly.
std::string thisMachine() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

TEST(UriLists, OnlyLocalFilesOfThisMachineComeOut) {
  std::string host = thisMachine();
  ASSERT_FALSE(host.empty());
  struct Case {
    // A std::string and not a C string, because one case holds a raw NUL: its literal carries the
    // s suffix, which keeps the bytes behind the NUL.
    std::string list;
    std::vector<std::string> paths;
    // Counts entries turned down, so the two broken escapes %2 and %zz give 2, while comments and
    // empty lines add nothing.
    size_t refused;
    const char* why;
  } cases[] = {
      {"file:///a/good.q1q\r\n", {"/a/good.q1q"}, 0, "one URI, CRLF as RFC 2483 ends lines"},
      {"file:///a/b.q1q\nfile:///a/c.q1q", {"/a/b.q1q", "/a/c.q1q"}, 0, "bare LF, and no end on the last line"},
      {"# a comment\r\nfile:///a/b.q1q\r\n\r\n", {"/a/b.q1q"}, 0, "comments and empty lines are no entries"},
      {"fix/good.q1q\r\nfile:///a/b.q1q\r\n", {"/a/b.q1q"}, 1, "a relative reference names no file"},
      {"/a/good.q1q\r\n", {}, 1, "a bare path is no URI"},
      {"file:///a/good.q1q%00.txt\r\n", {}, 1, "%00 would cut the path short"},
      {"file:///a/good.q1q\0.txt\r\n"s, {}, 1, "a raw NUL would cut the path short"},
      {"file:///a/%2\r\nfile:///a/%zz\r\n", {}, 2, "an escape must be two hex digits"},
      {"file:///a/my%20planet.q1q\r\n", {"/a/my planet.q1q"}, 0, "escapes are decoded"},
      {"file://localhost/a/b.q1q\r\n", {"/a/b.q1q"}, 0, "localhost is this machine"},
      {"file://" + host + "/a/b.q1q\r\n", {"/a/b.q1q"}, 0, "this machine's own name"},
      {"file://" + host.substr(0, host.size() - 1) + "/a/b.q1q\r\n", {}, 1, "a prefix of its name is another host"},
      {"file://" + host + "x/a/b.q1q\r\n", {}, 1, "a longer name is another host"},
      {"file://elsewhere/a/b.q1q\r\n", {}, 1, "another machine's file"},
      {"https://example.org/a.q1q\r\nfile:relative\r\n", {}, 2, "other schemes and forms"},
  };
  for (const Case& c : cases) {
    // No case has more than two entries, so the limit of 10 is out of reach and truncated must
    // stay false even where entries are refused.
    UriListPaths found = PathsOfUriList(c.list, 10);
    EXPECT_EQ(found.paths, c.paths) << c.why;
    EXPECT_EQ(found.refused, c.refused) << c.why;
    EXPECT_FALSE(found.truncated) << c.why;
  }
}

// A thousand files give the first few asked for, and the reading stops
// there.
TEST(UriLists, ALongListGivesAtMostTheFilesAskedFor) {
  std::string list;
  for (int i = 0; i < 1000; ++i) list += "file:///a/" + std::to_string(i) + ".q1q\r\n";
  // With a limit of 3 the first three come out in list order, and truncated tells the caller that
  // more entries were waiting.
  UriListPaths found = PathsOfUriList(list, 3);
  EXPECT_EQ(found.paths, (std::vector<std::string>{"/a/0.q1q", "/a/1.q1q", "/a/2.q1q"}));
  EXPECT_TRUE(found.truncated);
  // The limit is reached just as the list ends. Truncated therefore means entries left over, not
  // merely a full result.
  found = PathsOfUriList("file:///a/0.q1q\r\n", 1);
  EXPECT_FALSE(found.truncated) << "exactly as many as asked for is no cut";
}

}  // namespace
