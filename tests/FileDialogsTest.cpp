// The file dialogs answered by a headless script over a fixture folder: what
// the preset filter shows, a preset saved and loaded back with its icon,
// type and name, a cancelled save, a save over a file whose writes fail, a
// load of a file that cannot be read, the chooser as it looks and pages, and
// the folder the choosers start in, kept across runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/FactorySettings.h"
#include "files/FileDialogs.h"
#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "files/PresetPreview.h"
#include "files/SettingsFile.h"
#include "host/ImageFiles.h"
#include "platform/files/FileManager.h"
#include "platform/files/WriteFaults.h"
#include "platform/services/ChooserFolderMemory.h"
#include "platform/toolbox/FileChooser.h"
#include "platform/toolbox/StandardAlert.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

class FileDialogs : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    SetAlertsQuiet(true);
    ClearRecordedAlerts();
    GrabDefaultSettings(g());
    g()->navServicesAvailable = 1;
    WriteRGB(&g()->previewPyramid, TestPicture(128, 128));
  }
  void TearDown() override {
    FileWritesFailAt(0);
    SetAlertsQuiet(false);
    ToolboxTest::TearDown();
  }

  Globals* g() { return instance_.g(); }
  TParameters& settings() { return instance_.hand.parameters; }
  std::string path(const std::string& name) const { return folder_.pathOf(name); }

  // A preset file of the current settings under that name.
  void writePreset(const std::string& name) {
    folder_.write(name, "");
    FSRef ref = folder_.refOf(name);
    ASSERT_EQ(WriteSettingsFile(g(), &ref), noErr);
  }

  FileInfo finderInfo(const std::string& name) {
    FileInfo info{};
    FSRef ref = folder_.refOf(name);
    EXPECT_EQ(nuGetFileInfo(&ref, &info), noErr);
    return info;
  }

  ScratchFolder folder_;
  PreviewInstance instance_;
};

// The fixture folder of the open dialog: a preset by extension in capitals,
// a preset by Finder type without extension, a text file, a name sidecars
// take, and a subfolder.
TEST_F(FileDialogs, ThePresetFilterShowsPresetsAndFoldersOnly) {
  writePreset("a.Q1Q");
  writePreset("typed");
  FSRef typed = folder_.refOf("typed");
  ASSERT_EQ(MacApplyTypeCreator_ref(&typed, kPresetFileType, kPresetFileCreator), noErr);
  folder_.write("a.txt", "text");
  folder_.write("a.q1q.txt", "text");
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);

  struct Expected {
    const char* name;
    bool shown;
  } cases[] = {{"a.Q1Q", true}, {"typed", true}, {"a.txt", false}, {"a.q1q.txt", false}, {"sub", true}};
  for (const Expected& c : cases) {
    FSRef ref = folder_.refOf(c.name);
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr),
              noErr);
    EXPECT_EQ(Presets_FilterProc(&ref, &info, nullptr, kNavFilteringBrowserList), c.shown) << c.name;
  }

  // The dialog refuses what the filter hides, a sidecar's name and a
  // folder, and takes the typed preset.
  folder_.write("._a.q1q", "not a sidecar");
  settings().planetSize = 1;
  UseScript("choose " + path("a.txt") + "\nchoose " + path("._a.q1q") + "\nchoose " + path("sub") + "\nchoose " +
            path("typed") + "\n");
  ASSERT_TRUE(PromptAndLoadSettings(g(), nullptr));
  EXPECT_STREQ(settings().presetName, "typed");
  EXPECT_STREQ(g()->lastPresetRef.path, folder_.refOf("typed").path);
  EXPECT_NE(settings().planetSize, 1);
  EXPECT_EQ(g()->navDialogRan, 1);
}

TEST_F(FileDialogs, ASavedPresetLoadsBackWithItsIconTypeAndName) {
  settings().planetSize = 77;
  settings().randomSeed = 4242;
  // Directions travel in hundredths: these come back exactly.
  const float light[3] = {0.5f, -0.25f, 0.75f}, axis[3] = {0.0f, 0.5f, -0.75f};
  std::memcpy(settings().lightDirection, light, sizeof light);
  std::memcpy(settings().planetAxis, axis, sizeof axis);
  std::strcpy(settings().presetName, "my planet.q1q");
  TParameters saved = settings();
  UseScript("choose " + path("my planet.q1q") + "\n");
  ASSERT_EQ(PromptAndSaveSettings(g(), nullptr), noErr);
  EXPECT_STREQ(settings().presetName, "my planet.q1q");
  FileInfo info = finderInfo("my planet.q1q");
  EXPECT_EQ(info.fileType, kPresetFileType);
  EXPECT_EQ(info.fileCreator, kPresetFileCreator);
  EXPECT_TRUE(info.finderFlags & kHasCustomIcon) << "the preview became the file's icon";
  Build_blank_preview(g());
  uint8 previewLoaded = 0;
  FSRef file = folder_.refOf("my planet.q1q");
  ASSERT_EQ(ReadSettingsFileSwitchably(g(), &file, kReadPreviewOnly, &previewLoaded), noErr);
  EXPECT_TRUE(previewLoaded);
  EXPECT_GT(Psnr(ReadRGB(&g()->previewPyramid), TestPicture(128, 128)), 30.0) << "the file carries its thumbnail";

  GrabDefaultSettings(g());
  std::strcpy(settings().presetName, "other");
  UseScript("choose " + path("my planet.q1q") + "\n");
  ASSERT_TRUE(PromptAndLoadSettings(g(), nullptr));
  EXPECT_EQ(std::memcmp(&settings(), &saved, sizeof saved), 0) << "every setting and the name come back";
  EXPECT_TRUE(RecordedAlerts().empty());
}

TEST_F(FileDialogs, CancellingChangesNothing) {
  std::strcpy(settings().presetName, "kept.q1q");
  TParameters before = settings();
  UseScript("choose cancel\n");
  EXPECT_EQ(PromptAndSaveSettings(g(), nullptr), noErr);
  UseScript("choose cancel\n");
  EXPECT_FALSE(PromptAndLoadSettings(g(), nullptr));
  UseScript("");
  EXPECT_FALSE(PromptAndLoadSettings(g(), nullptr)) << "the input ending cancels";
  FSRef folder;
  UseScript("choose cancel\n");
  EXPECT_EQ(PromptForFolder(g(), &folder, nullptr, "Choose"), kNoFolderChosen);
  g()->navServicesAvailable = 0;
  EXPECT_EQ(PromptForFolder(g(), &folder, nullptr, "Choose"), kNoFolderChosen);
  EXPECT_EQ(std::memcmp(&settings(), &before, sizeof before), 0);
  EXPECT_TRUE(folder_.entries().empty());
  EXPECT_EQ(NavDialogLiveCount(), 0);
}

// Saving over a preset whose new contents cannot be written leaves the old
// file whole, says so, and leaves no temporary file; the same save without
// the fault replaces it.
TEST_F(FileDialogs, SavingOverAFileThatCannotBeWrittenKeepsTheOldFile) {
  settings().planetSize = 10;
  writePreset("p.q1q");
  std::string old = folder_.read("p.q1q");
  settings().planetSize = 90;
  UseScript("choose " + path("p.q1q") + "\n");
  FileWritesFailAt(1);
  EXPECT_NE(PromptAndSaveSettings(g(), nullptr), noErr);
  FileWritesFailAt(0);
  EXPECT_EQ(folder_.read("p.q1q"), old);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].message, "The file could not be saved.");
  for (const std::string& entry : folder_.entries())
    EXPECT_EQ(entry.find("being saved"), std::string::npos) << "a temporary file was left: " << entry;

  UseScript("choose " + path("p.q1q") + "\n");
  ASSERT_EQ(PromptAndSaveSettings(g(), nullptr), noErr);
  EXPECT_NE(folder_.read("p.q1q"), old);
  EXPECT_EQ(finderInfo("p.q1q").fileType, kPresetFileType);
}

// A new file whose save fails is not left behind empty.
TEST_F(FileDialogs, ANewFileThatCannotBeWrittenIsRemoved) {
  UseScript("choose " + path("new.q1q") + "\n");
  FileWritesFailAt(1);
  EXPECT_NE(PromptAndSaveSettings(g(), nullptr), noErr);
  FileWritesFailAt(0);
  EXPECT_TRUE(folder_.entries().empty());
}

// An empty or unreadable preset keeps the settings the user had.
TEST_F(FileDialogs, AFileThatCannotBeReadKeepsTheSettings) {
  folder_.write("empty.q1q", "");
  settings().planetSize = 55;
  std::strcpy(settings().presetName, "mine.q1q");
  TParameters before = settings();
  UseScript("choose " + path("empty.q1q") + "\n");
  EXPECT_FALSE(PromptAndLoadSettings(g(), nullptr));
  EXPECT_EQ(std::memcmp(&settings(), &before, sizeof before), 0);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].message, "The preset could not be loaded.");
}

// The chooser as a user works it: the folder typed into the name field is
// gone into; its list holds the subfolder, then the preset, and hides the
// text file (a third Down stays on the preset); the selected preset's name
// goes into the name field and Return opens it.
TEST_F(FileDialogs, TheChooserListsTheFolderThroughTheFilter) {
  writePreset("a.Q1Q");
  folder_.write("a.txt", "text");
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  UseScript("click 3\ntype " + folder_.path() + "\nkey return\nscreenshot " + path("chooser.png") +
            "\nkey down\nkey down\nkey down\nkey return\n");
  ASSERT_TRUE(PromptAndLoadSettings(g(), nullptr));
  EXPECT_STREQ(settings().presetName, "a.Q1Q");
  EXPECT_TRUE(folder_.exists("chooser.png"));
}

// A save lists the folders and the files of its kind only: the settings
// save those its pattern takes (letter case aside), the export those with
// its proposed name's extension; no text file, no "._" companion. Its
// chooser has no message, and its first line is the folder's, not an
// empty one: the window's top band shows the folder's path.
TEST_F(FileDialogs, TheSaveChooserListsFoldersAndFilesOfItsKind) {
  writePreset("b.Q1Q");
  for (const char* name : {"notes.txt", "a.q1q.txt", "._b.Q1Q", "planet.PSD", "planet.psd.txt"}) folder_.write(name, "x");
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  ChooserRequest settings, layers;
  settings.kind = layers.kind = ChooserKind::saveFile;
  settings.defaultName = "Kesmara settings.q1q";
  settings.namePattern = "*.q1q";
  layers.defaultName = "Kesmara layers.psd";
  auto names = [&](const ChooserRequest& request) {
    std::vector<std::string> listed;
    for (const ChooserEntry& entry : ChooserEntriesOf(request, folder_.path()))
      listed.push_back(entry.name + (entry.folder ? "/" : ""));
    return listed;
  };
  EXPECT_EQ(names(settings), (std::vector<std::string>{"sub/", "b.Q1Q"}));
  EXPECT_EQ(names(layers), (std::vector<std::string>{"sub/", "planet.PSD"}));

  // The save's chooser on screen, started in the folder a load ended in.
  UseScript("choose " + path("b.Q1Q") + "\n");
  ASSERT_TRUE(PromptAndLoadSettings(g(), nullptr));
  UseScript("screenshot " + path("save.png") + "\nchoose cancel\n");
  ASSERT_EQ(PromptAndSaveSettings(g(), nullptr), noErr);
  KeepTestPicture(path("save.png"), "chooser-save.png");
  HostImage shot;
  std::string error;
  ASSERT_TRUE(LoadImageFile(path("save.png"), &shot, &error)) << error;
  int dark = 0;
  for (int y = 10; y < 30 && y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) dark += *shot.sampleAddress(x, y, 0) < 100;
  EXPECT_GT(dark, 20) << "the top line shows the folder";
}

// A folder holding more presets than the list's rows: a click on the list
// selects the row under it and gives the list the keys, typed letters
// select the first name they begin, the arrows move on past the last row
// shown, and Return opens the selection.
TEST_F(FileDialogs, TheChooserListScrollsAndTakesTypeAhead) {
  for (int i = 1; i <= 15; ++i) writePreset((i < 10 ? "p0" : "p") + std::to_string(i) + ".q1q");
  UseScript("click 3\ntype " + folder_.path() + "\nkey return\nclick 10\ntype p1\ntype 2\nkey down\nkey down\n"
            "key down\nscreenshot " + path("scrolled.png") + "\nkey up\nkey return\n");
  ASSERT_TRUE(PromptAndLoadSettings(g(), nullptr));
  EXPECT_STREQ(settings().presetName, "p14.q1q");
}

// Backspace goes to the enclosing folder, Return on a selected folder
// goes into it, and two clicks on a row open it.
TEST_F(FileDialogs, TheChooserListOpensByKeysAndDoubleClicks) {
  writePreset("top.q1q");
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  writePreset("sub/deep.q1q");
  // The list's first row lies at (16, 58) of the window, 20 high.
  UseScript("click 3\ntype " + path("sub") + "\nkey return\nclick 10\nkey backspace\ntype su\nkey return\n"
            "click 100 68\nclick 100 68\n");
  ASSERT_TRUE(PromptAndLoadSettings(g(), nullptr));
  EXPECT_STREQ(settings().presetName, "deep.q1q");
}

struct ListCase {
  const char* name;
  const char* actions;  // after the folder of 500 presets is shown
  const char* loaded;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class ChooserPages : public FileDialogs, public ::testing::WithParamInterface<ListCase> {};

// A folder of 500 presets "p000.q1q" to "p499.q1q" in a list of 14 rows
// at (16, 58) of the window, 448 wide, its scroll bar the last 16 pixels of
// that width: a page is 13 rows (the selected row stays in view), Home and
// End go to the ends, the thumb (at the top, 24 high) dragged to the
// bottom shows the last 14 presets, and a press on the track below the
// thumb moves on a page of 14 rows.
TEST_P(ChooserPages, KeysAndTheScrollBarMoveThroughALongList) {
  const ListCase& c = GetParam();
  ASSERT_EQ(::mkdir(path("many").c_str(), 0755), 0);
  for (int i = 0; i < 500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "many/p%03d.q1q", i);
    if (std::strcmp(name + 5, c.loaded) == 0) writePreset(name);
    else folder_.write(name, "");
  }
  UseScript("click 3\ntype " + path("many") + "\nkey return\n" + c.actions + "screenshot " + path("list.png") +
            "\nkey return\n");
  ASSERT_TRUE(PromptAndLoadSettings(g(), nullptr));
  EXPECT_STREQ(settings().presetName, c.loaded);
  KeepTestPicture(path("list.png"), std::string("chooser-") + c.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(
    FileDialogs, ChooserPages,
    ::testing::Values(
        // Row 3 clicked, then the keys.
        ListCase{"EndGoesToTheLast", "click 100 128\nkey end\n", "p499.q1q"},
        ListCase{"HomeGoesToTheFirst", "click 100 128\nkey home\n", "p000.q1q"},
        ListCase{"PageDownTwice", "click 100 128\nkey pagedown\nkey pagedown\n", "p029.q1q"},
        ListCase{"EndThenPageUp", "click 100 128\nkey end\nkey pageup\n", "p486.q1q"},
        // The thumb dragged down to the bottom; two clicks on the last row.
        ListCase{"TheThumbDraggedToTheEnd", "drag 456 70 456 400\nclick 100 328\nclick 100 328\n", "p499.q1q"},
        // The track below the thumb pressed; two clicks on the top row.
        ListCase{"TheTrackPagesOn", "click 456 200\nclick 100 68\nclick 100 68\n", "p014.q1q"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FolderCase {
  const char* name;
  const char* actions;  // after the folder "tree" is shown
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class ChooserFolders : public FileDialogs, public ::testing::WithParamInterface<FolderCase> {};

// The folders "Zeta folder" and "sub-a" sort with letter case aside, so
// "sub-a" comes first; Backspace from inside "sub-a" comes back with
// "sub-a" selected. Either way Return then goes into "sub-a", and Down and
// Return load its preset "inner.q1q".
TEST_P(ChooserFolders, SortWithCaseAsideAndSelectTheFolderLeft) {
  ASSERT_EQ(::mkdir(path("tree").c_str(), 0755), 0);
  for (const char* folder : {"tree/Zeta folder", "tree/sub-a"}) ASSERT_EQ(::mkdir(path(folder).c_str(), 0755), 0);
  writePreset("tree/sub-a/inner.q1q");
  writePreset("tree/Zeta folder/zeta.q1q");
  UseScript("click 3\ntype " + path("tree") + "\nkey return\n" + GetParam().actions +
            "key return\nkey down\nkey return\n");
  ASSERT_TRUE(PromptAndLoadSettings(g(), nullptr));
  EXPECT_STREQ(settings().presetName, "inner.q1q");
}

INSTANTIATE_TEST_SUITE_P(
    FileDialogs, ChooserFolders,
    ::testing::Values(FolderCase{"TheFirstRowIsSubA", "click 100 68\n"},
                      FolderCase{"BackspaceSelectsTheFolderLeft",
                                 "click 3\ntype sub-a\nkey return\nclick 100 68\nkey backspace\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplaceCase {
  const char* name;
  const char* actions;  // in the save chooser showing a folder that holds moon.q1q alone
  bool replaced;        // moon.q1q was written over
  const char* created;  // the new file the save made, or null
};

void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }

class ChooserReplace : public FileDialogs, public ::testing::WithParamInterface<ReplaceCase> {};

// A save that names a file there asks before replacing it, as the put-file
// dialog does: Cancel (Escape) keeps the file byte for byte and the chooser
// up with the name (the input ending then cancels the save), as does the
// input ending at the question; Replace (Return) writes over it. Letters typed after a click on the list go to
// the name field. The picture taken while the question is up is the
// active window's: the alert's (460 wide).
TEST_P(ChooserReplace, ASaveOverAFileAsksFirst) {
  const ReplaceCase& c = GetParam();
  ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
  const std::string old = "the user's own moon\n";
  folder_.write("folder/moon.q1q", old);
  settings().planetSize = 90;
  std::string actions = c.actions;
  if (size_t at = actions.find("screenshot "); at != std::string::npos)
    actions.insert(at + std::strlen("screenshot "), folder_.path() + "/");
  UseScript("click 3\ntype " + path("folder") + "\nkey return\n" + actions);
  EXPECT_EQ(PromptAndSaveSettings(g(), nullptr), noErr);
  EXPECT_EQ(folder_.read("folder/moon.q1q") != old, c.replaced);
  std::vector<std::string> expected{"moon.q1q"}, files;
  if (c.created) expected.emplace_back(c.created);
  for (const std::string& entry : FolderEntries(path("folder")))
    if (entry.rfind("._", 0) != 0) files.push_back(entry);
  EXPECT_EQ(files, expected) << "(\"._\" companions aside)";
  if (actions.find("screenshot ") == std::string::npos) return;
  HostImage shot;
  std::string error;
  ASSERT_TRUE(LoadImageFile(path("question.png"), &shot, &error)) << error;
  EXPECT_EQ(shot.width, 460) << "the picture is the alert's";
  KeepTestPicture(path("question.png"), std::string("chooser-replace-") + c.name + ".png");
}

// The save chooser's first row (moon.q1q) lies at (16, 36) of its window,
// 20 high; its OK button at (384, 400), 80 x 24.
INSTANTIATE_TEST_SUITE_P(
    FileDialogs, ChooserReplace,
    ::testing::Values(
        ReplaceCase{"ReturnOverTheNameThenCancel",
                    "click 3\nkey a control\ntype moon.q1q\nkey return\nscreenshot question.png\nkey escape\n",
                    false, nullptr},
        ReplaceCase{"TheInputEndingAtTheQuestion", "click 3\nkey a control\ntype moon.q1q\nkey return\n", false,
                    nullptr},
        ReplaceCase{"CancelKeepsTheNameThenReplace",
                    "click 3\nkey a control\ntype moon.q1q\nkey return\nkey escape\nkey return\nscreenshot question.png\n"
                    "key return\n",
                    true, nullptr},
        ReplaceCase{"AClickOnTheFileThenOkThenCancel", "click 100 46\nclick 424 412\nscreenshot question.png\nkey escape\n",
                    false, nullptr},
        ReplaceCase{"AClickOnTheFileThenOkThenReplace", "click 100 46\nclick 424 412\nscreenshot question.png\nkey return\n",
                    true, nullptr},
        ReplaceCase{"LettersTypedAfterAClickOnTheListNameTheFile", "click 100 46\ntype sun.q1q\nkey return\n", false,
                    "sun.q1q"},
        // The list's click, then one on the folder's line above it: no
        // control has the keys.
        ReplaceCase{"LettersTypedWithNoControlFocusedNameTheFile",
                    "click 100 46\nclick 200 20\ntype sun.q1q\nkey return\n", false, "sun.q1q"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The folder the file choosers start in, kept in the Preferences folder
// across runs: what the file may hold and still be taken, what is refused
// (never blocking on a FIFO, never following a link), and a Preferences
// folder where it cannot be written.
namespace {

constexpr char kMemoryName[] = "prefs/Kesmara chooser folder";

class ChooserFolderMemory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::mkdir(folder_.pathOf("prefs").c_str(), 0755), 0); }

  std::string path(const std::string& name) const { return folder_.pathOf(name); }

  ScratchFolder folder_;
  ScopedEnv prefs_{"KESMARA_PREFS_DIR", folder_.pathOf("prefs").c_str()};
};

TEST_F(ChooserFolderMemory, AKeptFolderIsTakenOnlyWhenItIsOneAbsolutePath) {
  ASSERT_EQ(::mkdir(path("kept").c_str(), 0755), 0);
  folder_.write("a file", "x");
  const std::string kept = path("kept");
  struct Case {
    const char* name;
    std::string bytes;
    std::string taken;
  } cases[] = {
      {"a folder", kept, kept},
      {"a relative path", "kept", ""},
      {"a line break after it", kept + "\n", ""},
      {"a NUL inside", kept + std::string(1, '\0') + "x", ""},
      {"longer than a path", "/" + std::string(5000, 'a'), ""},
      {"a folder that is gone", path("gone"), ""},
      {"a file", path("a file"), ""},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    folder_.write(kMemoryName, c.bytes);
    EXPECT_EQ(LastChooserFolder(), c.taken) << c.name;
  }

  // A FIFO at the name is not waited on; a link is not followed.
  ASSERT_EQ(::unlink(path(kMemoryName).c_str()), 0);
  ASSERT_EQ(::mkfifo(path(kMemoryName).c_str(), 0600), 0);
  EXPECT_EQ(LastChooserFolder(), "");
  ASSERT_EQ(::unlink(path(kMemoryName).c_str()), 0);
  folder_.write("elsewhere", kept);
  ASSERT_EQ(::symlink(path("elsewhere").c_str(), path(kMemoryName).c_str()), 0);
  EXPECT_EQ(LastChooserFolder(), "");
  RememberChooserFolder(path("prefs"));
  EXPECT_EQ(folder_.read("elsewhere"), kept) << "the folder was not written through the link";
  EXPECT_EQ(folder_.read(kMemoryName), path("prefs"));
  EXPECT_EQ(LastChooserFolder(), path("prefs"));
}

// Where the file cannot be written (a folder holds its name), the folder
// is kept for the rest of the run and the user is told; once the file
// can be written, the next folder goes there.
TEST_F(ChooserFolderMemory, AFolderThatCannotBeKeptIsKeptForTheRun) {
  ASSERT_EQ(::mkdir(path(kMemoryName).c_str(), 0755), 0);
  folder_.write(std::string(kMemoryName) + "/inside", "x");
  ::testing::internal::CaptureStderr();
  RememberChooserFolder(folder_.path());
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("could not be kept"), std::string::npos) << said;
  EXPECT_EQ(LastChooserFolder(), folder_.path());

  ASSERT_EQ(::unlink(path(std::string(kMemoryName) + "/inside").c_str()), 0);
  ASSERT_EQ(::rmdir(path(kMemoryName).c_str()), 0);
  RememberChooserFolder(path("prefs"));
  EXPECT_EQ(folder_.read(kMemoryName), path("prefs"));
  EXPECT_EQ(LastChooserFolder(), path("prefs"));
}

}  // namespace
