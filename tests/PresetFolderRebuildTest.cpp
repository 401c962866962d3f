// The preset-folder rebuild as a user runs it: an option-click on the web
// page button in a whole filter run, a folder chosen in the file dialog.
// Over a fixture folder of presets and other files: only presets directly
// inside are rewritten, each with a fresh thumbnail, its type, creator and
// icon, read back by independent tools; every other file is left byte for
// byte; without a preview render nothing is rewritten and the user is told.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "dialog/PresetFolderRebuild.h"
#include "files/FileDialogs.h"
#include "files/FileRefs.h"
#include "platform/toolbox/StandardAlert.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedDialogRun.h"
#include "tests/support/SettingsEncoder.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

TEST(PresetNames, OnlyTheTypeOrAnEndingInTheExtensionCounts) {
  const struct {
    const char* name;
    OSType type;
    bool preset;
  } cases[] = {
      {"a.q1q", 0, true},           {"A.Q1Q", 0, true},           {"b.Q1q", FourCC("TEXT"), true},
      {"typed", kPresetFileType, true}, {"a.q1q.bak", 0, false},     {"a.q1q.zip", 0, false},
      {"q1q", 0, false},            {".q1q", 0, true},            {"a.txt", 0, false},
      {"a.q1", 0, false},           {"", 0, false},               {"x.q1q ", 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRebuildablePresetName(c.name, c.type), c.preset) << '"' << c.name << '"';
}

// Files of the fixture folder that are not to change, and the three
// presets (by extension in capitals, an old version with a legacy picture,
// by Finder type alone) with their planet sizes.
const std::vector<std::string> kLeftAlone = {"notes.txt", "a.q1q.bak", "empty.q1q", "future.q1q", "sub/c.q1q"};
const std::map<std::string, int> kPresets = {{"a.q1q", 30}, {"b old.Q1Q", 50}, {"typed", 44}};

class PresetFolderRebuild : public ScriptedDialogTest {
 protected:
  void SetUp() override {
    ScriptedDialogTest::SetUp();
    if (!TestPython()) GTEST_SKIP() << "no python3 to write and read the presets";
    ASSERT_EQ(::mkdir(folder.pathOf("sub").c_str(), 0755), 0);
    ASSERT_EQ(EncodeSettingsFile("--set planetSize=30", folder.pathOf("a.q1q")), std::nullopt);
    ASSERT_EQ(EncodeSettingsFile("--version 25 --legacy --set planetSize=50", folder.pathOf("b old.Q1Q")), std::nullopt);
    // Presets in all but name or place, and a version this program does not read.
    std::string preset = folder.read("a.q1q");
    std::string typed = preset;
    typed[4 * 14 + 3] = 44;  // word 15, the planet size
    folder.write("typed", typed);
    FSRef typedRef = folder.refOf("typed");
    ASSERT_EQ(MacApplyTypeCreator_ref(&typedRef, kPresetFileType, FourCC("ttxt")), noErr);
    folder.write("a.q1q.bak", preset);
    folder.write("sub/c.q1q", preset);
    folder.write("future.q1q", std::string("\0\0\0\x29", 4) + preset.substr(4));
    folder.write("empty.q1q", "");
    folder.write("notes.txt", "not a preset\n");
    for (const std::string& name : kLeftAlone) before[name] = folder.read(name);
    for (const auto& [name, size] : kPresets) before[name] = folder.read(name);
    entriesBefore = folder.entries();
  }
  TParameters rebuild(HostOptions options = {}) {
    UseScript("click 150 option\nchoose " + folder.path() + "\nkey return\n");
    return RunWithDialog(prefs.path(), options);
  }

  // A rewritten preset read back: version 40, its planet size kept, and its
  // thumbnail decoded by djpeg.
  Picture thumbnail(const std::string& name, int planetSize) {
    std::map<std::string, std::string> fields = SettingsFileFields(folder.pathOf(name), scratch.pathOf("t.jpg"));
    EXPECT_EQ(fields["version"], "40") << name;
    EXPECT_EQ(fields["planetSize"], std::to_string(planetSize)) << name;
    EXPECT_EQ(fields["previewKind"], "1") << name;
    EXPECT_EQ(fields["previewSize"], "128x128") << name;
    if (!RunTool("djpeg", "-pnm -outfile " + ShellQuote(scratch.pathOf("t.ppm")) + " " +
                              ShellQuote(scratch.pathOf("t.jpg"))))
      return {};
    return ReadPnm(scratch.pathOf("t.ppm")).value_or(Picture{});
  }

  // The preset's sidecar as the independent reader shows it.
  std::map<std::string, std::string> sidecar(const std::string& name) {
    return SpaceSeparatedFields(
        RunTestTool("read_appledouble.py", "show " + ShellQuote(folder.pathOf("._" + name))).value_or(""));
  }

  // The 128 x 128 icon of a preset, through rsrc_body.py and icns2png.
  void expectIcon(const std::string& name, const std::string& rsrc) {
    std::string hex = rsrc.substr(rsrc.find(' ') + 1), bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    scratch.write("fork", bytes);
    std::string icns = scratch.pathOf("icon.icns");
    ASSERT_TRUE(RunTestTool("rsrc_body.py", ShellQuote(scratch.pathOf("fork")) + " icns -16455 " + ShellQuote(icns)))
        << name << ": no custom icon resource";
    EXPECT_EQ(scratch.read("icon.icns").size(), 81944u) << name;
    std::string out = scratch.pathOf("png-" + std::to_string(icons++));
    ASSERT_TRUE(RunCommand("mkdir " + ShellQuote(out) + " && icns2png -x -o " + ShellQuote(out) + " " +
                           ShellQuote(icns) + " >/dev/null 2>&1"))
        << name;
    struct stat info {};
    EXPECT_EQ(::stat((out + "/icon_128x128x32.png").c_str(), &info), 0) << name << ": icns2png found no 128 x 128 icon";
  }

  ScratchFolder folder, prefs, scratch;
  std::map<std::string, std::string> before;
  std::vector<std::string> entriesBefore;
  int icons = 0;
};

TEST_F(PresetFolderRebuild, RewritesThePresetsAndLeavesEverythingElse) {
  if (!RunCommand("command -v icns2png >/dev/null"))
    GTEST_SKIP() << "icns2png is not installed, to read the icons (tools/install-deps --tests installs icnsutils)";
  TParameters after = rebuild();
  for (const std::string& name : kLeftAlone) EXPECT_EQ(folder.read(name), before[name]) << name << " was changed";
  std::vector<std::string> expectedEntries = entriesBefore;
  for (const char* sidecar : {"._a.q1q", "._b old.Q1Q"}) expectedEntries.push_back(sidecar);
  std::sort(expectedEntries.begin(), expectedEntries.end());
  EXPECT_EQ(folder.entries(), expectedEntries) << "only the rewritten presets gained sidecars";

  std::map<std::string, Picture> thumbnails;
  for (const auto& [name, size] : kPresets) {
    EXPECT_NE(folder.read(name), before[name]) << name;
    thumbnails[name] = thumbnail(name, size);
    ASSERT_EQ(thumbnails[name].width, 128) << name << ": the thumbnail did not decode";
    std::map<std::string, std::string> finder = sidecar(name);
    EXPECT_EQ(finder["type"], "0x6a2f91c7") << name;
    EXPECT_EQ(finder["creator"], "0x29e4b75d") << name;
    EXPECT_TRUE(std::stoi(finder["flags"], nullptr, 16) & 0x0400) << name << ": no custom-icon flag";
    expectIcon(name, finder["rsrc"]);
  }
  // The old version's legacy picture (red 4x, green 8y, blue 128) is gone;
  // planets of different sizes give different thumbnails.
  Picture legacy{128, 128, 3, std::vector<uint8_t>(128 * 128 * 3)};
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      uint8_t* pixel = &legacy.bytes[size_t(y * 128 + x) * 3];
      pixel[0] = uint8_t(4 * x), pixel[1] = uint8_t(8 * y), pixel[2] = 128;
    }
  EXPECT_LT(Psnr(thumbnails["b old.Q1Q"], legacy), 15.0);
  EXPECT_LT(Psnr(thumbnails["a.q1q"], thumbnails["typed"]), 30.0);

  EXPECT_EQ(after.planetSize, 44) << "the dialog holds the last preset rewritten";
  EXPECT_STREQ(after.presetName, "typed");
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].message, "Some files were left as they were.");
  EXPECT_NE(RecordedAlerts()[0].explanation.find("3 preset(s) were updated; 2 file(s)"), std::string::npos)
      << RecordedAlerts()[0].explanation;
}

// A host that shows no previews cannot render thumbnails: the walk stops at
// the first preset, which keeps its old bytes, and the user is told.
TEST_F(PresetFolderRebuild, WithoutAPreviewRenderNothingIsRewritten) {
  HostOptions options;
  options.offerDisplayPixels = false;
  rebuild(options);
  for (const auto& [name, bytes] : before) EXPECT_EQ(folder.read(name), bytes) << name << " was changed";
  EXPECT_EQ(folder.entries(), entriesBefore);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].message, "The presets were not all updated.");
  EXPECT_NE(RecordedAlerts()[0].explanation.find("\"a.q1q\""), std::string::npos) << RecordedAlerts()[0].explanation;
}

TEST_F(PresetFolderRebuild, NoFolderChosenChangesNothing) {
  UseScript("click 150 option\nchoose cancel\nkey return\n");
  RunWithDialog(prefs.path());
  for (const auto& [name, bytes] : before) EXPECT_EQ(folder.read(name), bytes) << name;
  EXPECT_TRUE(RecordedAlerts().empty());
}

}  // namespace
