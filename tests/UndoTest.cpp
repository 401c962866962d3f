// The refresh and undo rules checked item by item against lists written out
// by hand; the undo slots and their files worked directly (a file that could
// not be written is never loaded back); and whole filter runs whose dialog
// is driven by a script: change and undo sequences, a loaded preset that
// undo brings back whole, preview clicks whose centre undo keeps, and the
// undo files read back by an independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "core/FactorySettings.h"
#include "core/Storage.h"
#include "dialog/ControlAssociations.h"
#include "dialog/PreviewRefresh.h"
#include "dialog/Undo.h"
#include "files/StateFileNames.h"
#include "platform/files/WriteFaults.h"
#include "platform/memory/MacMemory.h"
#include "platform/toolbox/StandardAlert.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/support/HandMadeInstance.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedDialogRun.h"
#include "tests/support/SettingsEncoder.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

constexpr int16 kHighestItemChecked = 1000;

// The items whose commands re-render the preview, and those that record a
// memory snapshot, as the dialog's rules list them.
const std::set<int16> kRefreshItems = {7,  8,  9,  10, 11, 12, 13, 14,  17,  18,  19,  20,  21,  27,  29,  32,  33,
                                       37, 39, 43, 45, 47, 48, 51, 52,  55,  57,  59,  61,  63,  65,  67,  69,  71,
                                       72, 73, 74, 75, 98, 100, 103, 105, 107, 110, 112, 114, 116, 118, 150};
const std::set<int16> kMemorySnapshotItems = {7,  8,  9,  10,  11,  12,  13,  14,  17,  18,  19,  20,  21,  27, 29, 37,
                                              39, 43, 45, 47,  48,  51,  52,  55,  57,  59,  61,  63,  65,  67, 69, 71,
                                              72, 73, 75, 98,  100, 103, 105, 107, 110, 112, 114, 116, 118, 777};

struct MemoryDotScene {
  const char* name;
  int16 states[kMemoryDotCount];
  int32 shownMemdot;
  bool controlKey;
};

int32 expectedUndoLevel(int16 item, const MemoryDotScene& scene) {
  if (item == 35) return 2;
  if (item >= 121 && item <= 145) return scene.states[item - 121] != 0 && !scene.controlKey ? 2 : 0;
  if (item == 119) return scene.shownMemdot != -1 ? 2 : 0;
  return kMemorySnapshotItems.count(item) ? 1 : 0;
}

class RuleTables : public ::testing::Test {
 protected:
  RuleTables() { instance.globals.storage = storage.get(); }
  void enter(const MemoryDotScene& scene) {
    std::copy(std::begin(scene.states), std::end(scene.states), storage->memdotStates);
    storage->shownMemdot = scene.shownMemdot;
    instance.globals.controlKeyDown = scene.controlKey;
  }
  HandMadeInstance instance;
  std::unique_ptr<Storage> storage = std::make_unique<Storage>();
};

TEST_F(RuleTables, TheRefreshRuleMatchesItsList) {
  for (int16 item = 0; item <= kHighestItemChecked; ++item) {
    bool listed = kRefreshItems.count(item) != 0;
    EXPECT_EQ(ProvokesRefresh(item, false, &instance.globals), listed) << "item " << item;
    EXPECT_EQ(MagicProvocation(item, &instance.globals), listed) << "item " << item;
  }
}

TEST_F(RuleTables, TheUndoRuleMatchesItsTableInEveryMemoryDotScene) {
  const MemoryDotScene scenes[] = {
      {"all dots empty, the well blank", {}, -1, false},
      {"dots empty, full and current; the well shows dot 3",
       {0, 1, 2, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
       3,
       false},
      {"the same with the control key down",
       {0, 1, 2, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
       3,
       true},
  };
  for (const MemoryDotScene& scene : scenes) {
    enter(scene);
    for (int16 item = 0; item <= kHighestItemChecked; ++item)
      EXPECT_EQ(UndoWorthy(item, &instance.globals), expectedUndoLevel(item, scene))
          << scene.name << ": item " << item;
  }
}

TEST_F(RuleTables, WhichCommandsDemoteTheCurrentMemoryDot) {
  MemoryDotScene scene{"dot 0 current, dot 1 empty, well shows dot 0", {2}, 0, false};
  enter(scene);
  const struct {
    int16 item;
    bool demotes;
    const char* why;
  } cases[] = {
      {74, true, "undo changes the settings"},         {37, true, "a slider records a snapshot"},
      {35, true, "a loaded preset"},                   {18, true, "a preview click"},
      {119, false, "the well loads the dot it shows"},   {26, false, "saving a preset changes nothing"},
      {32, false, "zooming changes nothing"},          {79, false, "an edit box records nothing"},
      {121, false, "a dot's own click"},               {122, false, "an empty dot"},
      {150, false, "the web page"},                    {0, false, "no item"},
  };
  for (const auto& c : cases) EXPECT_EQ(UndoDemotesCurrentMemoryDot(c.item, &instance.globals), c.demotes) << c.why;
}

// The slots and files worked directly, without a dialog: undo with a null
// window moves no controls.
class UndoSlots : public ::testing::Test {
 protected:
  UndoSlots() { GrabDefaultSettings(instance.g()); }
  ~UndoSlots() override { FileWritesFailAt(0); }
  TParameters& settings() { return instance.hand.parameters; }
  void undo() {
    bool refresh = false;
    UndoMe(instance.g(), nullptr, kItemUndo, &refresh);
    EXPECT_TRUE(refresh);
  }

  ScratchFolder prefs;
  ScopedEnv prefsDir{"KESMARA_PREFS_DIR", prefs.path().c_str()};
  PreviewInstance instance;
  Storage* storage = instance.storage.get();
};

TEST_F(UndoSlots, AnUndoFileThatCouldNotBeWrittenIsNeverLoaded) {
  settings().planetSize = 10;  // slot 1, with its file
  UndoSnapshot(instance.g(), true);
  settings().planetSize = 20;  // slot 0, with its file
  UndoSnapshot(instance.g(), true);
  settings().planetSize = 30;  // slot 1 again: its file keeps size 10
  FileWritesFailAt(1);
  UndoSnapshot(instance.g(), true);
  FileWritesFailAt(0);
  EXPECT_EQ(storage->undoSlots[1].undoSlotValid, 1);
  EXPECT_EQ(storage->undoSlots[1].undoSlotHasFile, 0);
  settings().planetSize = 40;  // slot 0, in memory
  settings().planetCenterX = 0.75f;
  UndoSnapshot(instance.g(), false);
  undo();
  EXPECT_EQ(settings().planetSize, 30) << "the memory copy, not the older file";
  EXPECT_FLOAT_EQ(settings().planetCenterX, 0.75f) << "a memory copy keeps the centre";
  EXPECT_EQ(instance.g()->undoSlot, 1);
}

TEST_F(UndoSlots, AnUndoFileThatHasGoneLeavesTheMemoryCopy) {
  settings().planetSize = 10;
  UndoSnapshot(instance.g(), true);
  settings().planetSize = 20;
  UndoSnapshot(instance.g(), false);
  ASSERT_EQ(std::remove(prefs.pathOf(UndoFileName(1)).c_str()), 0);
  undo();
  EXPECT_EQ(settings().planetSize, 10);
}

TEST_F(UndoSlots, UndoWithoutASnapshotRestoresNothing) {
  settings().planetSize = 12;
  undo();
  EXPECT_EQ(settings().planetSize, 12);
  EXPECT_EQ(instance.g()->undoSlot, 0);
}

// A preview whose render fails (its image pyramids cannot be had) still
// calls the host's advanceState, as every preview does; the alert reports
// the render's error, not the host's answer.
TEST(PreviewRefresh, AFailedPreviewStillAdvancesTheHost) {
  static int advances = 0;
  advances = 0;
  PreviewInstance instance;
  GrabDefaultSettings(instance.g());
  instance.hand.record.advanceState = [] {
    ++advances;
    return OSErr(noErr);
  };
  instance.hand.record.displayPixels = [](const PSPixelMap*, const VRect*, int32, int32, void*) { return OSErr(noErr); };
  instance.g()->imageRect = Rect{0, 0, 40, 60};
  SetAlertsQuiet(true);
  ClearRecordedAlerts();
  instance.hand.suite.allocationFailures().failAt(1);
  MacMemoryFailAllocation(1);
  int16 item = kItemPreview;
  bool refresh = false;
  EXPECT_FALSE(MacGrabParmsDoPreview(instance.g(), nullptr, &item, &refresh));
  SetAlertsQuiet(false);
  EXPECT_EQ(advances, 1);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_NE(RecordedAlerts()[0].explanation.find("error 999"), std::string::npos) << RecordedAlerts()[0].explanation;
  EXPECT_EQ(instance.g()->result, noErr) << "the dialog goes on";
  for (PyramidDescriptor& slot : instance.g()->pyramidSlots) DisposePyramidData(&slot);
}

// Whole runs of the filter over a 128 x 128 document with the dialog on a
// script; the settings the host keeps afterwards.
class UndoRun : public ScriptedDialogTest {
 protected:
  TParameters run(const std::string& script) {
    UseScript(script);
    TParameters after = RunWithDialog(prefs.path());
    EXPECT_TRUE(RecordedAlerts().empty()) << script << RecordedAlerts().front().message;
    return after;
  }

  ScratchFolder prefs, files;
};

constexpr char kSlider[] = "drag 37 120 0\n";                  // planet size, away from 65
constexpr char kSwatch[] = "click 7\ncolor 1000 2000 3000\n";  // the land colour
constexpr char kUndo[] = "click 74\n";

std::string times(const char* step, int count) {
  std::string steps;
  for (int i = 0; i < count; ++i) steps += step;
  return steps;
}

TEST_F(UndoRun, UndoSwapsBetweenTheLastTwoSnapshots) {
  const TParameters factory = run("key return\n");
  const TParameters changed = run(std::string(kSlider) + kSwatch + "key return\n");
  ASSERT_NE(changed.planetSize, factory.planetSize);
  ASSERT_EQ(changed.landColor.red, 1000);
  const struct {
    const char* name;
    std::string script;
    int32 planetSize;
    uint16 landRed;
  } cases[] = {
      {"undo at once gives the entry settings", kUndo, factory.planetSize, factory.landColor.red},
      {"and undo again gives them again", times(kUndo, 2), factory.planetSize, factory.landColor.red},
      {"slider, undo", std::string(kSlider) + kUndo, factory.planetSize, factory.landColor.red},
      {"slider, undo, undo", std::string(kSlider) + times(kUndo, 2), changed.planetSize, factory.landColor.red},
      {"slider, swatch, undo: A", std::string(kSlider) + kSwatch + kUndo, changed.planetSize, factory.landColor.red},
      {"then undo: B", std::string(kSlider) + kSwatch + times(kUndo, 2), changed.planetSize, 1000},
      {"then undo: A", std::string(kSlider) + kSwatch + times(kUndo, 3), changed.planetSize, factory.landColor.red},
  };
  for (const auto& c : cases) {
    TParameters after = run(c.script + "key return\n");
    EXPECT_EQ(after.planetSize, c.planetSize) << c.name;
    EXPECT_EQ(after.landColor.red, c.landRed) << c.name;
  }
}

// A preview click moves the planet's centre; the preset's snapshot has a
// file, so undo brings the preset back whole, centre included, and the
// undo file holds the preset's values.
TEST_F(UndoRun, UndoAfterALoadedPresetBringsItBackWhole) {
  const std::string preset = files.pathOf("moved.q1q");
  if (EncodeSettingsFile("--set planetSize=30 --set planetCenterX=0.25 --set planetCenterY=0.75", preset))
    GTEST_SKIP() << "no python3 to encode the preset";
  const std::string load = "click 35\nchoose " + preset + "\n";
  TParameters loaded = run(load + "key return\n");
  EXPECT_EQ(loaded.planetSize, 30);
  EXPECT_FLOAT_EQ(loaded.planetCenterX, 0.25f);
  TParameters clicked = run(load + "click 300 120\nkey return\n");
  EXPECT_NE(clicked.planetCenterX, 0.25f) << "the click moved the centre";
  EXPECT_NE(clicked.planetCenterY, 0.75f);

  TParameters undone = run(load + "click 300 120\n" + kUndo + "key return\n");
  EXPECT_EQ(undone.planetSize, 30);
  EXPECT_FLOAT_EQ(undone.planetCenterX, 0.25f);
  EXPECT_FLOAT_EQ(undone.planetCenterY, 0.75f);
  EXPECT_STREQ(undone.presetName, "moved.q1q");

  // Start wrote the entry settings as slot 1's file; the load wrote slot
  // 1's again (slot 0 holds the first preview's snapshot).
  std::map<std::string, std::string> fields = SettingsFileFields(prefs.pathOf(UndoFileName(1)));
  EXPECT_EQ(fields["version"], "40");
  EXPECT_EQ(fields["planetSize"], "30");
  EXPECT_EQ(fields["planetCenterX"], "16384");
  EXPECT_EQ(fields["planetCenterY"], "49152");
  EXPECT_EQ(prefs.exists(UndoFileName(0)), false) << "memory snapshots write no file";
}

TEST_F(UndoRun, TheStartSnapshotsFileHoldsTheEntrySettings) {
  run(std::string(kSlider) + kSwatch + "key return\n");
  std::map<std::string, std::string> fields = SettingsFileFields(prefs.pathOf(UndoFileName(1)));
  if (fields.empty()) GTEST_SKIP() << "no python3 to read the undo file";
  EXPECT_EQ(fields["planetSize"], "65") << "the entry settings, not the changed ones";
  EXPECT_EQ(fields["landColor"], "15132,17105,40133");
  EXPECT_EQ(fields["planetCenterX"], "32768");
}

// Memory snapshots do not hold the centre: undoing the second of two clicks
// leaves the centre where that click put it.
TEST_F(UndoRun, UndoAfterTwoPreviewClicksKeepsTheCentre) {
  const std::string clicks = "click 180 180\nclick 300 280\n";
  TParameters first = run("click 180 180\nkey return\n");
  TParameters second = run(clicks + "key return\n");
  ASSERT_NE(first.planetCenterX, second.planetCenterX);
  TParameters undone = run(clicks + kUndo + "key return\n");
  EXPECT_FLOAT_EQ(undone.planetCenterX, second.planetCenterX);
  EXPECT_FLOAT_EQ(undone.planetCenterY, second.planetCenterY);
  EXPECT_EQ(undone.planetSize, second.planetSize);
}

}  // namespace
