// Drag and drop of presets and layered documents as a user does it, driven
// by dialog scripts: the memory well's dot and the layered-document button
// dragged out to a folder of the desktop (byte-equal preset, a numbered
// second name, eleven layers read by psd-tools, a cancelled export leaving
// nothing), and preset files dropped on the window and on the memory well
// (loaded with their name, stored in the first empty dot, damaged files
// changing nothing and telling the user).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "dialog/DragOut.h"
#include "dialog/FileDrops.h"
#include "files/FileDialogs.h"
#include "files/FileRefs.h"
#include "files/StateFileNames.h"
#include "platform/files/ClassicFileRefs.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/StandardAlert.h"
#include "tests/support/Oracle.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedDialogRun.h"
#include "tests/support/SettingsEncoder.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

// Drags that end here leave the 1040 x 716 window: from the well's centre
// to the left, from the layered-document button's to the right.
constexpr char kWellOut[] = "drag 119 -200 0\n";
constexpr char kButtonOut[] = "drag 71 250 0\n";
// Drop points: the preview (the window itself takes the drop) and the well.
constexpr char kOnWindow[] = " 236 236\n";
constexpr char kOnWell[] = " 90 565\n";

class DragOutProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::mkdir(path("desk").c_str(), 0755), 0); }

  // A render whose dialog script drags to the folder "desk"; the exit code.
  int render(const std::string& script) {
    folder_.write("script.txt", "dropto " + path("desk") + "\n" + script + "key return\n");
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY KESMARA_PREFS_DIR=" + ShellQuote(path("prefs")) + " " +
                          ShellQuote(KESMARA_PROGRAM) + " render --size 96x80 --dialog-script " +
                          ShellQuote(path("script.txt")) + " -o " + ShellQuote(path("out.png")) + " >" +
                          ShellQuote(path("messages.txt")) + " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string path(const std::string& name) const { return folder_.pathOf(name); }
  std::string messages() const { return folder_.read("messages.txt"); }
  std::vector<std::string> desk() const {
    std::vector<std::string> names;
    for (const std::string& entry : folder_.entries())
      if (entry.rfind("desk/", 0) == 0) names.push_back(entry.substr(5));
    return names;
  }

  ScratchFolder folder_;
};

// The dialog opens with its settings stashed in dot 0, shown in the well:
// dragged out twice, the dot's file arrives whole under two names.
TEST_F(DragOutProgram, TheWellsDotArrivesByteForByteAndASecondCopyIsNumbered) {
  ASSERT_EQ(render(std::string(kWellOut) + kWellOut), 0) << messages();
  std::string dot = folder_.read("prefs/" + MemoryDotFileName(0));
  ASSERT_FALSE(dot.empty());
  EXPECT_EQ(folder_.read("desk/Kesmara settings.q1q"), dot);
  EXPECT_EQ(folder_.read("desk/Kesmara settings 2.q1q"), dot) << "the second copy takes the next free name";
}

TEST_F(DragOutProgram, TheButtonsLayeredDocumentHasElevenLayers) {
  ASSERT_EQ(render(kButtonOut), 0) << messages();
  ASSERT_TRUE(folder_.exists("desk/Kesmara image.psd")) << messages();
  EXPECT_EQ(folder_.read("desk/Kesmara image.psd").substr(0, 4), "8BPS");
  std::string why;
  std::optional<nlohmann::json> psd = AskOracle("psd_layers.py", {{"path", path("desk/Kesmara image.psd")}},
                                                "psd_tools", &why);
  if (!psd) GTEST_SKIP() << why;
  EXPECT_EQ((*psd)["size"], nlohmann::json({96, 80}));
  EXPECT_EQ((*psd)["layers"].size(), 11u);
}

// Escape on the export's progress window cancels it: the file made for the
// drop is removed again, and the dialog goes on to its OK.
TEST_F(DragOutProgram, ACancelledExportLeavesNoFile) {
  ASSERT_EQ(render(std::string(kButtonOut) + "key escape\n"), 0) << messages();
  EXPECT_EQ(desk(), std::vector<std::string>{}) << messages();
}

// Without a folder under the mouse (no dropto) nothing is made anywhere.
TEST_F(DragOutProgram, ADragEndingOverNoFolderMakesNothing) {
  folder_.write("script.txt", std::string(kWellOut) + "key return\n");
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY KESMARA_PREFS_DIR=" + ShellQuote(path("prefs")) + " " +
                        ShellQuote(KESMARA_PROGRAM) + " render --size 96x80 --dialog-script " +
                        ShellQuote(path("script.txt")) + " -o " + ShellQuote(path("out.png")) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(desk(), std::vector<std::string>{});
}

// Drops in a whole filter run, with the settings the host keeps afterwards.
class FileDrops : public ScriptedDialogTest {
 protected:
  void SetUp() override {
    ScriptedDialogTest::SetUp();
    if (!TestPython()) GTEST_SKIP() << "no python3 to write the presets";
    ASSERT_EQ(EncodeSettingsFile("--set planetSize=30", folder.pathOf("Red Moon.Q1Q")), std::nullopt);
    ASSERT_EQ(EncodeSettingsFile("--set planetSize=44", folder.pathOf("second.q1q")), std::nullopt);
    folder.write("empty.q1q", "");
    folder.write("short.q1q", std::string("\0\0", 2));
    folder.write("notes.txt", "not a preset\n");
  }
  TParameters drop(const std::string& name, const char* where, const std::string& more = "") {
    UseScript("dropfile " + folder.pathOf(name) + where + more + "key return\n");
    return RunWithDialog(prefs.path());
  }
  std::string dotFile(int dot) const { return prefs.read(MemoryDotFileName(dot)); }

  ScratchFolder folder, prefs;
};

constexpr int32 kFactoryPlanetSize = 65;

TEST_F(FileDrops, APresetDroppedOnTheWindowBecomesTheSettingsAndThePresetName) {
  TParameters after = drop("Red Moon.Q1Q", kOnWindow);
  EXPECT_EQ(after.planetSize, 30);
  EXPECT_STREQ(after.presetName, "Red Moon.Q1Q") << "a later save must not overwrite the previous preset";
  EXPECT_TRUE(RecordedAlerts().empty());
}

TEST_F(FileDrops, DamagedPresetsDroppedOnTheWindowChangeNothingAndAlert) {
  for (const char* name : {"empty.q1q", "short.q1q"}) {
    ClearRecordedAlerts();
    TParameters after = drop(name, kOnWindow);
    EXPECT_EQ(after.planetSize, kFactoryPlanetSize) << name;
    EXPECT_STRNE(after.presetName, name);
    ASSERT_EQ(RecordedAlerts().size(), 1u) << name;
    EXPECT_EQ(RecordedAlerts()[0].message, "The dropped preset could not be loaded.");
    EXPECT_NE(RecordedAlerts()[0].explanation.find(name), std::string::npos) << RecordedAlerts()[0].explanation;
  }
}

TEST_F(FileDrops, AFileThatIsNoPresetIsRefusedQuietly) {
  TParameters after = drop("notes.txt", kOnWindow);
  EXPECT_EQ(after.planetSize, kFactoryPlanetSize);
  EXPECT_TRUE(RecordedAlerts().empty());
}

// Dot 0 holds the settings the dialog opened with; dropped presets fill the
// next empty dots in order and leave the settings alone.
TEST_F(FileDrops, PresetsDroppedOnTheWellFillTheEmptyDotsAndKeepTheSettings) {
  TParameters after = drop("Red Moon.Q1Q", kOnWell, "dropfile " + folder.pathOf("second.q1q") + kOnWell);
  EXPECT_EQ(after.planetSize, kFactoryPlanetSize);
  EXPECT_EQ(dotFile(1), folder.read("Red Moon.Q1Q"));
  EXPECT_EQ(dotFile(2), folder.read("second.q1q"));
  EXPECT_TRUE(dotFile(3).empty());
  EXPECT_TRUE(RecordedAlerts().empty());
}

TEST_F(FileDrops, ADamagedPresetDroppedOnTheWellFillsNoDotAndAlerts) {
  TParameters after = drop("empty.q1q", kOnWell);
  EXPECT_EQ(after.planetSize, kFactoryPlanetSize);
  EXPECT_FALSE(prefs.exists(MemoryDotFileName(1)));
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].message, "The dropped preset could not be stored in a memory dot.");
}

// Which files of a drag count: the first item with a file flavour decides.
class DragFiles : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    ASSERT_EQ(NewDrag(&drag_), noErr);
  }
  void TearDown() override {
    DisposeDrag(drag_);
    ToolboxTest::TearDown();
  }
  void addFile(DragItemRef item, const std::string& name, OSType type) {
    folder_.write(name, "1234");
    HFSFlavor flavor{type, 0, 0, {}};
    ASSERT_EQ(MakeFSSpec(folder_.path(), name, &flavor.fileSpec), noErr);
    ASSERT_EQ(AddDragItemFlavor(drag_, item, flavorTypeHFS, &flavor, sizeof flavor, 0), noErr);
  }
  void addText(DragItemRef item) { ASSERT_EQ(AddDragItemFlavor(drag_, item, FourCC("TEXT"), "x", 1, 0), noErr); }

  ScratchFolder folder_;
  DragRef drag_ = nullptr;
};

TEST_F(DragFiles, ANameOrATypeMakesAPreset) {
  const struct {
    const char* name;
    OSType type;
    bool preset;
  } cases[] = {{"SUNSET.Q1Q", FourCC("JPEG"), true}, {"typed", kPresetFileType, true}, {"notes.txt", 0, false}};
  for (const auto& c : cases) {
    DisposeDrag(drag_);
    ASSERT_EQ(NewDrag(&drag_), noErr);
    addFile(1, c.name, c.type);
    EXPECT_EQ(DragRefContainsAtLeastOnePreset(drag_), c.preset) << c.name;
  }
}

TEST_F(DragFiles, TheFirstFileItemDecidesFromWhereTheWalkStarts) {
  addText(1);
  addFile(2, "a.q1q", 0);
  addFile(3, "notes.txt", 0);
  FSRef first{}, second{};
  ASSERT_TRUE(GetNthPresetFileFromDrag(drag_, 1, &first)) << "an item without a file flavour is passed over";
  ASSERT_TRUE(GetNthPresetFileFromDrag(drag_, 2, &second));
  EXPECT_STREQ(first.path, second.path);
  EXPECT_FALSE(GetNthPresetFileFromDrag(drag_, 3, nullptr));
  EXPECT_FALSE(GetNthPresetFileFromDrag(drag_, 4, nullptr)) << "past the last item";

  DragRef refused = nullptr;
  ASSERT_EQ(NewDrag(&refused), noErr);
  HFSFlavor text{0, 0, 0, {}}, preset{kPresetFileType, 0, 0, {}};
  ASSERT_EQ(MakeFSSpec(folder_.path(), "notes.txt", &text.fileSpec), noErr);
  ASSERT_EQ(MakeFSSpec(folder_.path(), "a.q1q", &preset.fileSpec), noErr);
  AddDragItemFlavor(refused, 1, flavorTypeHFS, &text, sizeof text, 0);
  AddDragItemFlavor(refused, 2, flavorTypeHFS, &preset, sizeof preset, 0);
  EXPECT_FALSE(DragRefContainsAtLeastOnePreset(refused)) << "a later preset does not count";
  DisposeDrag(refused);
}

TEST_F(DragFiles, AFlavourTooShortForItsNameIsUnreadable) {
  HFSFlavor flavor{kPresetFileType, 0, 0, {}};
  ASSERT_EQ(MakeFSSpec(folder_.path(), "a.q1q", &flavor.fileSpec), noErr);
  folder_.write("a.q1q", "1234");
  ASSERT_EQ(AddDragItemFlavor(drag_, 1, flavorTypeHFS, &flavor, 17 + 4, 0), noErr);
  EXPECT_FALSE(DragRefContainsAtLeastOnePreset(drag_)) << "17 bytes and 4 of the 5-byte name";
}

}  // namespace
