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

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Storage.h"
#include "dialog/DragOut.h"
#include "dialog/FileDrops.h"
#include "files/FileDialogs.h"
#include "files/FileRefs.h"
#include "files/StateFileNames.h"
#include "platform/files/ClassicFileRefs.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/Icons.h"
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

// Dot 1 is kept for later runs (so the dialog's opening settings go into
// dot 0) but its file is gone; hovering over a dot shows it in the well.
std::string hoverDot(int dot) {
  const char* point = dot == 0 ? "30 512" : "34 524";
  return std::string("move ") + point + "\nwait 0.3\nmove " + point + "\n";
}

class DragOutProgram : public ::testing::Test {
 protected:
  // A render with the dialog script; the exit code.
  int render(const std::string& script) {
    folder_.write("script.txt", script + "key return\n");
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY KESMARA_PREFS_DIR=" + ShellQuote(path("prefs")) + " " +
                          ShellQuote(KESMARA_PROGRAM) + " render --size 48x40 --dialog-script " +
                          ShellQuote(path("script.txt")) + " -o " + ShellQuote(path("out.png")) + " >" +
                          ShellQuote(path("messages.txt")) + " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A folder of the desktop and the script line that puts it under the mouse.
  std::string desk(const std::string& name) {
    EXPECT_EQ(::mkdir(path(name).c_str(), 0755), 0);
    return "dropto " + path(name) + "\n";
  }
  std::string path(const std::string& name) const { return folder_.pathOf(name); }
  std::string messages() const { return folder_.read("messages.txt"); }
  // Everything in a folder, sidecars included, by name.
  std::vector<std::string> entriesOf(const std::string& desk) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path(desk)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchFolder folder_;
};

// The dot shown in the well arrives whole, a second copy under the next
// free name; a drag over no folder, or of a dot whose file is gone, makes
// nothing (else the copy of dot 0 would be numbered).
TEST_F(DragOutProgram, TheWellsDotArrivesByteForByteAndOnlyWhenItCan) {
  // The memory-dot map: version 40, then the 25 flags, big-endian words.
  std::string map = std::string("\0\0\0\x28", 4) + std::string(4 * kMemoryDotCount, '\0');
  map[4 + 4 * 1 + 3] = 1;
  ASSERT_EQ(::mkdir(path("prefs").c_str(), 0755), 0);
  folder_.write("prefs/" + std::string(kMemoryDotMapFileName), map);
  ASSERT_EQ(render(kWellOut + desk("desk") + hoverDot(1) + kWellOut + hoverDot(0) + kWellOut + kWellOut), 0)
      << messages();
  std::string dot = folder_.read("prefs/" + MemoryDotFileName(0));
  ASSERT_FALSE(dot.empty());
  EXPECT_FALSE(folder_.exists("prefs/" + MemoryDotFileName(1)));
  EXPECT_EQ(folder_.read("desk/Kesmara settings.q1q"), dot);
  EXPECT_EQ(folder_.read("desk/Kesmara settings 2.q1q"), dot) << "the second copy takes the next free name";
  EXPECT_EQ(entriesOf("desk"), (std::vector<std::string>{"._Kesmara settings 2.q1q", "._Kesmara settings.q1q",
                                                         "Kesmara settings 2.q1q", "Kesmara settings.q1q"}));
}

// Escape on the export's progress window cancels it: the file made for the
// drop is removed again. The next drag delivers a whole layered document.
TEST_F(DragOutProgram, TheButtonsLayeredDocumentHasElevenLayersAndACancelLeavesNothing) {
  ASSERT_EQ(render(desk("cancelled") + kButtonOut + "key escape\n" + desk("desk") + kButtonOut), 0) << messages();
  EXPECT_EQ(entriesOf("cancelled"), std::vector<std::string>{}) << messages();
  ASSERT_TRUE(folder_.exists("desk/Kesmara image.psd")) << messages();
  EXPECT_EQ(folder_.read("desk/Kesmara image.psd").substr(0, 4), "8BPS");
  std::string why;
  std::optional<nlohmann::json> psd = AskOracle("psd_layers.py", {{"path", path("desk/Kesmara image.psd")}},
                                                "psd_tools", &why);
  if (!psd) GTEST_SKIP() << why;
  EXPECT_EQ((*psd)["size"], nlohmann::json({48, 40}));
  EXPECT_EQ((*psd)["layers"].size(), 11u);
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

// Empty and cut files, on the window and on the well, and a file that is
// no preset: the settings and the dots stay as they were; each damaged
// preset is reported once, the other file is refused without a word.
TEST_F(FileDrops, DamagedPresetsChangeNothingAndAlertAndOtherFilesAreRefusedQuietly) {
  // Each alert is dismissed with Return before the next drop.
  UseScript("dropfile " + folder.pathOf("empty.q1q") + kOnWindow + "key return\ndropfile " +
            folder.pathOf("short.q1q") + kOnWindow + "key return\ndropfile " + folder.pathOf("notes.txt") + kOnWindow +
            "dropfile " + folder.pathOf("empty.q1q") + kOnWell + "key return\nkey return\n");
  TParameters after = RunWithDialog(prefs.path());
  EXPECT_EQ(after.planetSize, kFactoryPlanetSize);
  EXPECT_STRNE(after.presetName, "empty.q1q");
  EXPECT_FALSE(prefs.exists(MemoryDotFileName(1)));
  ASSERT_EQ(RecordedAlerts().size(), 3u);
  EXPECT_EQ(RecordedAlerts()[0].message, "The dropped preset could not be loaded.");
  EXPECT_NE(RecordedAlerts()[0].explanation.find("\"empty.q1q\""), std::string::npos) << RecordedAlerts()[0].explanation;
  EXPECT_NE(RecordedAlerts()[1].explanation.find("\"short.q1q\""), std::string::npos) << RecordedAlerts()[1].explanation;
  EXPECT_EQ(RecordedAlerts()[2].message, "The dropped preset could not be stored in a memory dot.");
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

// The memory well's drag shows the system's generic document icon, which
// needs no registration: a page, opaque in its middle and clear in its
// corners, given afresh and gone once released.
TEST_F(DragFiles, TheWellsGenericDocumentIconIsTheDragImage) {
  IconRef icon = nullptr;
  ASSERT_EQ(GetIconRef(0, kSystemIconsCreator, kGenericDocumentIcon, &icon), noErr);
  EXPECT_EQ(LiveIconCount(), 1);
  AddDragImage_CGImage_icon(drag_, icon);
  ReleaseIconRef(icon);
  EXPECT_EQ(LiveIconCount(), 0);
  DragImagePixels image{};
  ASSERT_EQ(GetDragImagePixels(drag_, &image), noErr);
  ASSERT_EQ(image.width, 48);
  ASSERT_EQ(image.height, 48);
  EXPECT_EQ(image.offset.h, -24);
  EXPECT_FALSE(image.offsetIsGlobal);
  EXPECT_EQ(image.pixels[24 * 48 + 24] >> 24, 0xFFu) << "the page is opaque";
  EXPECT_EQ(image.pixels[24 * 48 + 24] & 0xFFFFFF, 0xFFFFFFu) << "and white";
  EXPECT_EQ(image.pixels[0] >> 24, 0u) << "its corner is clear";
}

}  // namespace
