// Dialog script lines the headless back end must refuse, with the line's
// number and the reason, rather than turn a wild number into a point or an
// item; and the lines beside them it still takes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/toolbox/HeadlessBackend.h"

namespace {

struct ScriptLine {
  const char* name;
  const char* line;
  const char* reason;  // empty: the line is taken
};

// Cases print by name, so that test listings stay readable.
void PrintTo(const ScriptLine& c, std::ostream* out) { *out << c.name; }

class DialogScriptLines : public ::testing::TestWithParam<ScriptLine> {};

TEST_P(DialogScriptLines, AreTakenOrRefusedWithTheirReason) {
  const ScriptLine& c = GetParam();
  std::string error;
  std::string script = std::string("wait 1\n") + c.line + "\n";
  bool taken = MakeHeadlessBackend(script, &error) != nullptr;
  if (*c.reason == '\0') {
    EXPECT_TRUE(taken) << error;
    return;
  }
  EXPECT_FALSE(taken);
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_NE(error.find(c.reason), std::string::npos) << error;
}

constexpr const char* kOutOfRange = "from -16384 to 16384";
const std::string kHugePath = "choose /" + std::string(1023, 'x');
const char* const kHugePathLine = kHugePath.c_str();
const std::string kHugeDropTo = "dropto /" + std::string(1023, 'x');
const char* const kHugeDropToLine = kHugeDropTo.c_str();

INSTANTIATE_TEST_SUITE_P(
    HeadlessBackend, DialogScriptLines,
    ::testing::Values(
        // Numbers a user's script may well hold.
        ScriptLine{"ClickAPoint", "click 120.5 -40", ""},
        ScriptLine{"ClickAnItem", "click 7 shift", ""},
        ScriptLine{"DragAtTheLimit", "drag -16384 0 16384 16384", ""},
        ScriptLine{"WaitLong", "wait 1e6", ""},
        // Points and items no window holds: each once converted a float
        // outside int's range.
        ScriptLine{"ClickFarAway", "click 1e10 5", kOutOfRange},
        ScriptLine{"ClickHugeItem", "click 1e300", kOutOfRange},
        ScriptLine{"ClickNan", "click nan 3", kOutOfRange},
        ScriptLine{"ClickInfinity", "click 3 inf", kOutOfRange},
        ScriptLine{"DragItemByNan", "drag 4 nan 0", kOutOfRange},
        ScriptLine{"DragToFarAway", "drag 0 0 1e10 -1e10", kOutOfRange},
        ScriptLine{"PressJustBeyond", "press 16385 0", kOutOfRange},
        ScriptLine{"MoveNegativeFar", "move 0 -1e300", kOutOfRange},
        ScriptLine{"ReleaseNan", "release nan nan", kOutOfRange},
        ScriptLine{"WaitForever", "wait inf", "finite number of seconds"},
        ScriptLine{"WaitNan", "wait nan", "finite number of seconds"},
        ScriptLine{"UnknownVerb", "jump 3 4", "cannot read 'jump 3 4'"},
        // The keys a long list pages with.
        ScriptLine{"KeyHome", "key home", ""},
        ScriptLine{"KeyEnd", "key end", ""},
        ScriptLine{"KeyPageUp", "key pageup", ""},
        ScriptLine{"KeyPageDownShifted", "key pagedown shift", ""},
        ScriptLine{"KeyNobodyHas", "key hyper", "cannot read 'key hyper'"},
        // File dialog answers: an absolute path, spaces and all, or cancel.
        ScriptLine{"ChooseCancel", "choose cancel", ""},
        ScriptLine{"ChooseAPathWithSpaces", "choose /some/folder/my planet.q1q", ""},
        ScriptLine{"ChooseNothing", "choose", "absolute path or cancel"},
        ScriptLine{"ChooseRelative", "choose planet.psd", "must be absolute"},
        ScriptLine{"ChooseWithATab", "choose /a\tb.q1q", "control character"},
        ScriptLine{"ChooseAHugePath", kHugePathLine, "at most 1023 bytes"},
        // The desktop's folder for drags out, and files dropped from it.
        ScriptLine{"DropToAFolder", "dropto /some/folder with spaces", ""},
        ScriptLine{"DropToNothing", "dropto", "absolute folder"},
        ScriptLine{"DropToRelative", "dropto folder", "must be absolute"},
        ScriptLine{"DropToAHugePath", kHugeDropToLine, "at most 1023 bytes"},
        ScriptLine{"DropAFile", "dropfile /some/my planet.q1q 236 -40.5", ""},
        ScriptLine{"DropAFileWithoutAPoint", "dropfile /some/planet.q1q", "a path and a point"},
        ScriptLine{"DropAFileWithHalfAPoint", "dropfile /some/planet.q1q 12", "a path and a point"},
        ScriptLine{"DropOnlyAPoint", "dropfile 12 34", "a path and a point"},
        ScriptLine{"DropARelativeFile", "dropfile planet.q1q 1 2", "must be absolute"},
        ScriptLine{"DropAFileFarAway", "dropfile /p.q1q 1e10 2", kOutOfRange},
        ScriptLine{"DropAFileAtNan", "dropfile /p.q1q nan 2", kOutOfRange},
        ScriptLine{"DropAFileAtInfinity", "dropfile /p.q1q 2 -inf", kOutOfRange},
        ScriptLine{"DropAFileWithABell", "dropfile /p\a.q1q 2 2", "control character"}),
    [](const ::testing::TestParamInfo<ScriptLine>& info) { return std::string(info.param.name); });

}  // namespace
