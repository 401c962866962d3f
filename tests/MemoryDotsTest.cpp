// The memory dots in the main dialog's window, driven in process: the icon
// each state shows, the dot items, clicks with and without modifier keys,
// the well's thumbnail and its click, the hover timer under a headless
// script, and a store whose file cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "core/FactorySettings.h"
#include "core/Storage.h"
#include "dialog/CommandDispatch.h"
#include "dialog/ControlAssociations.h"
#include "dialog/DialogSetup.h"
#include "dialog/MemdotThumbnail.h"
#include "dialog/MemoryDots.h"
#include "dialog/Undo.h"
#include "files/StateFileNames.h"
#include "platform/files/WriteFaults.h"
#include "platform/quickdraw/QDPictures.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/StandardAlert.h"
#include "platform/toolbox/Windows.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/support/BuiltBundle.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolboxTestSupport.h"
#include "windows/DialogItems.h"
#include "windows/NibWindows.h"

namespace {

// The three states a dot's entry in memdotStates can hold. Full and current both mean the dot has
// stored settings; current marks the one dot last stored or loaded, and goes back to full when
// another dot is stored or the settings change.
constexpr int16 kEmpty = 0, kFull = 1, kCurrent = 2;

// Each test gets its own Preferences folder, settings and dialog window built from the bundle's
// nib. The tests then call the dialog's handlers directly and compare three things that must
// agree: the arrays in Storage, the icon on the dot item, and the well. Only the hover test runs
// an event loop.
class MemoryDots : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    UseBuiltBundle();
    SetAlertsQuiet(true);
    // Cleared here so that the alerts a test counts are its own and not left by an earlier test in
    // the same process.
    ClearRecordedAlerts();
    GrabDefaultSettings(g());
    // No output buffer to make a preview from: the stored preview is the
    // one painted here.
    instance_.hand.record.advanceState = nullptr;
    // The thumbnail test compares the well with this same 128 x 128 picture, so the size and the
    // pattern must stay alike in both places.
    WriteRGB(&g()->previewPyramid, TestPicture(128, 128));
    InitPyramidProcs(&storage()->memdotPyramid, g());
    window_ = CreateKesmaWindow(CreateMVBundle(), "xparams");
    ASSERT_NE(window_, nullptr) << "no xparams in the built bundle";
    // The globals go into the reply before the event handler gets its address. The reply is a
    // member of the fixture because the handler's pointer to it must stay good until TearDown
    // disposes of the window.
    reply_.globals = g();
    InstallOKCancelWindowEventHandler(window_, &reply_, kDialogModeMain);
    PerformMacGUITarvelSetup(window_, g(), &reply_, CreateMVBundle());
    ShowWindow(window_);
    SelectWindow(window_);
    ShowControl(GetTarvelItem(window_, kItemMemoryGroup));
  }
  void TearDown() override {
    // Turns write faults off first, since a test that ends early between arming and disarming them
    // would otherwise pass the failure on to the tests after it.
    FileWritesFailAt(0);
    // Undone in the reverse of the order in SetUp: the dialog's parts while the window still
    // exists, then the window, and the thumbnail's pyramid after both.
    TearDownMacGUITarvel(window_, g(), &reply_);
    DisposeWindow(window_);
    DisposePyramidData(&storage()->memdotPyramid);
    SetAlertsQuiet(false);
    ToolboxTest::TearDown();
  }

  Globals* g() { return instance_.g(); }
  Storage* storage() { return instance_.storage.get(); }
  TParameters& settings() { return instance_.hand.parameters; }
  // Maps slot 0 to 24 onto dialog items 121 to 145. The icon starts at 0, which is not an icon any
  // test expects, so a read that fills in nothing shows up as a mismatch.
  int16 iconOf(int32 slot) {
    int16 icon = 0;
    GetControlData(GetTarvelItem(window_, int16(121 + slot)), 0, kControlIconResourceIDTag, sizeof icon, &icon,
                   nullptr);
    return icon;
  }
  // The picture the well holds in its 'BUTT' property, or null.
  PicHandle wellPicture() {
    // Zeroed first, so a well without the property reads as a null picture. The checks that the
    // well was cleared depend on this.
    ControlButtonContentInfo content{};
    GetControlProperty(GetTarvelItem(window_, kItemMemoryWell), kPropertyCreator, kButtonContentPropertyTag,
                       sizeof content, nullptr, &content);
    return content.u.picture;
  }
  // A click on an item as the command handler runs it, with the keys.
  bool click(int16 item, bool option = false, bool control = false) {
    // Both keys are set on every click, so a modifier from one click cannot leak into the next.
    // The undo step is not run here; tests that need it call UndoMe after the click, as the
    // command handler does. The result tells whether the click asked for a refresh.
    g()->optionKeyDown = option;
    g()->controlKeyDown = control;
    bool refresh = false;
    SaveAndLoad_core(g(), window_, item, &refresh);
    return refresh;
  }
  bool dotFileExists(int32 slot) { return prefs_.exists(MemoryDotFileName(slot)); }

  // The order of these members matters: the folder must exist before prefsDir_ takes its path, and
  // the variable must be set before the instance is made. Destruction runs the other way, so the
  // folder goes last.
  ScratchFolder prefs_;
  ScopedEnv prefsDir_{"KESMARA_PREFS_DIR", prefs_.path().c_str()};
  PreviewInstance instance_;
  QemZReply reply_{};
  WindowRef window_ = nullptr;
};

// The icon table as the dialog's description gives it, transcribed on its own.
struct IconCase {
  const char* name;
  int16 state;
  int32 persistent;
  int16 icon;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in a failure,
// instead of the raw bytes of the struct.
void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

class MemoryDotIcons : public MemoryDots, public ::testing::WithParamInterface<IconCase> {};

TEST_P(MemoryDotIcons, ShowTheirStateAndPersistence) {
  const IconCase& c = GetParam();
  EXPECT_EQ(MemdotIconID(c.state, c.persistent), c.icon);
  // Item 130 is slot 9 (130 - 121). The state and persistence are passed in rather than read from
  // Storage, so the arrays need no setting up here.
  MakeMemoryDotItemLookDifferent(130, window_, c.state, c.persistent, g());
  EXPECT_EQ(iconOf(9), c.icon) << "the dot item shows it";
}

// Persistence shows only on a dot that holds something: an empty dot is 470 either way, while full
// goes from 471 to 474 and current from 472 to 475 when not persistent.
INSTANTIATE_TEST_SUITE_P(Table, MemoryDotIcons,
                         ::testing::Values(IconCase{"EmptyNotPersistent", kEmpty, 0, 470},
                                           IconCase{"EmptyPersistent", kEmpty, 1, 470},
                                           IconCase{"FullPersistent", kFull, 1, 471},
                                           IconCase{"FullNotPersistent", kFull, 0, 474},
                                           IconCase{"CurrentPersistent", kCurrent, 1, 472},
                                           IconCase{"CurrentNotPersistent", kCurrent, 0, 475}),
                         [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

TEST_F(MemoryDots, TheDotItemsAreTheTwentyFiveFrom121) {
  struct Case {
    // The rows sit on both sides of the range: 120 and 146 just miss it, 121 gives slot 0 and 145
    // gives slot 24. The slot of -1 in the other rows is not compared.
    int16 item;
    bool dot;
    int32 slot;
  } cases[] = {{119, false, -1}, {120, false, -1}, {121, true, 0}, {128, true, 7}, {145, true, 24}, {146, false, -1},
               {0, false, -1}};
  for (const Case& c : cases) {
    // Starts as true so that the check for an empty dot passes only if the call really writes
    // false.
    bool full = true;
    int32 slot = -1;
    EXPECT_EQ(ItemIsAMemoryDot(g(), c.item, &full, &slot), c.dot) << c.item;
    if (c.dot) {
      EXPECT_EQ(slot, c.slot) << c.item;
      EXPECT_FALSE(full) << "every dot starts empty";
    }
  }
  EXPECT_FALSE(ItemIsAMemoryDot(nullptr, 121, nullptr, nullptr));
  EXPECT_EQ(GetEmptyMemdot(nullptr), -1);
  EXPECT_EQ(GetNonpersistentMemdot(nullptr), -1);
}

TEST_F(MemoryDots, TheFirstEmptyAndTheFirstNonPersistentDot) {
  EXPECT_EQ(GetEmptyMemdot(g()), 0);
  EXPECT_EQ(GetNonpersistentMemdot(g()), 0);
  // Slots 0 to 2 are full and only slot 0 is persistent. The first empty dot is then 3, but the
  // first non-persistent one is 1: that search goes by the flag alone and accepts a dot that is
  // already full.
  for (int32 i = 0; i < 3; ++i) storage()->memdotStates[i] = kFull;
  storage()->memdotPersistent[0] = 1;
  EXPECT_EQ(GetEmptyMemdot(g()), 3);
  EXPECT_EQ(GetNonpersistentMemdot(g()), 1);
  // The comma keeps both assignments inside the loop, so every slot ends up full and persistent.
  // Both searches then answer -1 and the entry stash has no dot it may overwrite.
  for (int32 i = 0; i < kMemoryDotCount; ++i) storage()->memdotStates[i] = kFull, storage()->memdotPersistent[i] = 1;
  EXPECT_EQ(GetEmptyMemdot(g()), -1);
  EXPECT_EQ(GetNonpersistentMemdot(g()), -1);
  StashFirstMemdot(g(), window_);
  EXPECT_EQ(prefs_.entries().size(), 0u) << "with every dot persistent the entry stash stores nothing";
}

TEST_F(MemoryDots, PersistentDotsComeUpFullAndTheRestEmpty) {
  storage()->memdotPersistent[4] = 1;
  storage()->memdotPersistent[20] = 1;
  // The flags are set before this call and must survive it, because the next call turns them into
  // full dots. No dot files exist here, so the flag alone decides what comes up full.
  InitMemoryDots(g(), window_);
  TouchPersistentMemdots(window_, g());
  for (int32 i = 0; i < kMemoryDotCount; ++i) {
    bool persistent = i == 4 || i == 20;
    EXPECT_EQ(storage()->memdotStates[i], persistent ? kFull : kEmpty) << i;
    EXPECT_EQ(iconOf(i), persistent ? 471 : 470) << i;
  }
}

// The file of dot N, by the name format, written out by hand.
TEST_F(MemoryDots, EachDotIsStoredInTheFileOfItsNumber) {
  // The names are spelled out instead of taken from MemoryDotFileName, which the other tests use
  // on both sides; a change of the format would go unnoticed there. Item 128 is dot 7, for
  // example.
  const std::pair<int16, const char*> cases[] = {
      {121, "Kesmara memory dot 0.q1q"}, {128, "Kesmara memory dot 7.q1q"}, {145, "Kesmara memory dot 24.q1q"}};
  for (const auto& [item, name] : cases) {
    click(item);
    EXPECT_TRUE(prefs_.exists(name)) << name;
  }
  // Three stores leave exactly three files, so storing a dot adds no other file to the folder.
  EXPECT_EQ(prefs_.entries().size(), 3u);
}

// A click on a dot by its state and the keys held.
struct ClickCase {
  const char* name;
  int16 before;
  // Used only for dots that start full or current. The rows that start empty click the dot just as
  // SetUp left it.
  int32 persistentBefore;
  bool option, control;
  int16 after;
  int32 persistentAfter;
  int16 icon;
  bool loads;  // the settings come back from the dot (and a refresh is asked)
};
void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class MemoryDotClicks : public MemoryDots, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(MemoryDotClicks, FollowTheStateAndTheKeys) {
  const ClickCase& c = GetParam();
  constexpr int32 slot = 5;
  constexpr int16 item = 126;
  if (c.before != kEmpty) {
    // Stored with seed 1111, then the settings move on to seed 2222.
    settings().randomSeed = 1111;
    click(item);
    // Written straight into Storage without redrawing, so the item still shows 472 from the store
    // above. An expected icon such as 474 or 470 can therefore come only from the click under
    // test.
    storage()->memdotStates[slot] = c.before;
    storage()->memdotPersistent[slot] = c.persistentBefore;
    settings().randomSeed = 2222;
  }
  bool refresh = click(item, c.option, c.control);
  EXPECT_EQ(storage()->memdotStates[slot], c.after);
  EXPECT_EQ(storage()->memdotPersistent[slot], c.persistentAfter);
  EXPECT_EQ(iconOf(slot), c.icon);
  EXPECT_EQ(refresh, c.loads);
  if (c.before != kEmpty) {
    // Seed 1111 can come back only from the dot's file. A click that empties the dot or drops its
    // persistence must leave 2222 in place.
    EXPECT_EQ(settings().randomSeed, c.loads ? 1111 : 2222);
  }
  EXPECT_TRUE(dotFileExists(slot)) << "no click takes a dot's file away";
  // The store above had put this dot's thumbnail in the well, so these checks see it really being
  // taken out.
  if (c.after == kEmpty) {
    EXPECT_EQ(storage()->shownMemdot, -1);
    EXPECT_EQ(wellPicture(), nullptr) << "emptying a dot clears the well";
    EXPECT_EQ(storage()->memdotThumbnail, nullptr);
  }
}

// On an empty dot option changes nothing and control only picks the persistence. On a filled dot
// option empties it, even with control held, and control clears the flag without loading. Loading
// keeps the flag as it was, and only loading asks for a refresh.
INSTANTIATE_TEST_SUITE_P(
    Table, MemoryDotClicks,
    ::testing::Values(
        ClickCase{"EmptyStoresPersistent", kEmpty, 0, false, false, kCurrent, 1, 472, false},
        ClickCase{"EmptyWithOptionStoresPersistent", kEmpty, 0, true, false, kCurrent, 1, 472, false},
        ClickCase{"EmptyWithControlStoresNotPersistent", kEmpty, 0, false, true, kCurrent, 0, 475, false},
        ClickCase{"FullLoads", kFull, 1, false, false, kCurrent, 1, 472, true},
        ClickCase{"FullNotPersistentLoadsAndStaysSo", kFull, 0, false, false, kCurrent, 0, 475, true},
        ClickCase{"CurrentLoadsAgain", kCurrent, 1, false, false, kCurrent, 1, 472, true},
        ClickCase{"FullWithOptionEmpties", kFull, 1, true, false, kEmpty, 0, 470, false},
        ClickCase{"CurrentWithOptionEmpties", kCurrent, 0, true, false, kEmpty, 0, 470, false},
        ClickCase{"OptionWinsOverControl", kFull, 1, true, true, kEmpty, 0, 470, false},
        ClickCase{"FullWithControlDropsPersistence", kFull, 1, false, true, kFull, 0, 474, false},
        ClickCase{"CurrentWithControlDropsPersistence", kCurrent, 1, false, true, kCurrent, 0, 475, false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(MemoryDots, StoringMakesTheDotCurrentAndThePreviousOneFull) {
  click(123);
  EXPECT_EQ(iconOf(2), 472);
  click(130, false, true);
  EXPECT_EQ(storage()->memdotStates[2], kFull);
  EXPECT_EQ(iconOf(2), 471);
  EXPECT_EQ(iconOf(9), 475);
  // Only the state changes: dot 9 goes from 475 to 474 and stays not persistent.
  MakeNoMemoryDotCurrent(g(), window_);
  EXPECT_EQ(iconOf(9), 474);
  for (int16 state : storage()->memdotStates) EXPECT_NE(state, kCurrent);
}

// The command handler's order: the dot's own handler, then the undo step.
TEST_F(MemoryDots, AChangeAfterALoadLeavesTheDotFullUntilADotLoadMakesItCurrent) {
  bool refresh = false;
  click(124);
  ASSERT_EQ(storage()->memdotStates[3], kCurrent);
  // The item passed in decides the outcome. Slider 37 changes the settings, so they no longer
  // match the dot and it drops to full; with the dot's own item, 124, it stays current.
  UndoMe(g(), window_, 37, &refresh);  // a slider
  EXPECT_EQ(storage()->memdotStates[3], kFull);
  EXPECT_EQ(iconOf(3), 471);
  click(124);
  UndoMe(g(), window_, 124, &refresh);
  EXPECT_EQ(storage()->memdotStates[3], kCurrent) << "the dot's own load";
  UndoMe(g(), window_, 74, &refresh);  // undo
  EXPECT_EQ(storage()->memdotStates[3], kFull);
  // The well's click loads whichever dot it shows, so dot 3 is put there first; the undo before
  // this had made it full.
  ShowThumbnailForMemdot(g(), window_, 3);
  click(kItemMemoryWell);
  UndoMe(g(), window_, kItemMemoryWell, &refresh);
  EXPECT_EQ(storage()->memdotStates[3], kCurrent) << "the well loads the dot it shows";
  EXPECT_EQ(iconOf(3), 472);
}

TEST_F(MemoryDots, AStoredDotsThumbnailGoesIntoTheWell) {
  click(128);
  EXPECT_EQ(storage()->shownMemdot, 7);
  EXPECT_EQ(storage()->hoveredMemdot, 7);
  ASSERT_NE(storage()->memdotThumbnail, nullptr);
  // The well and Storage hold the same picture handle, not two copies, so clearing the thumbnail
  // has to reset both.
  EXPECT_EQ(wellPicture(), storage()->memdotThumbnail);
  Rect bounds{};
  QDGetPictureBounds(storage()->memdotThumbnail, &bounds);
  EXPECT_EQ(bounds.right - bounds.left, 88);
  EXPECT_EQ(bounds.bottom - bounds.top, 88);
  // The canvas holds the stored preview, scaled from 128 to 88: compare it
  // with the painted picture sampled at the same places.
  Picture canvas = ReadRGB(&storage()->memdotPyramid), painted = TestPicture(128, 128);
  ASSERT_EQ(canvas.width, 88);
  double worst = 0;
  for (int32 y = 4; y < 84; y += 8)
    for (int32 x = 4; x < 84; x += 8)
      for (int c = 0; c < 3; ++c) {
        // Maps the centre of a thumbnail pixel to the painted picture: (x + 0.5) * 128 / 88,
        // doubled to stay in integers. x = 4 gives 1152 / 176 = 6, and the last sample, x = 76,
        // gives 111.
        int32 px = (2 * x + 1) * 128 / 176, py = (2 * y + 1) * 128 / 176;
        worst = std::max(worst, std::abs(double(canvas.at(x, y, c)) - painted.at(px, py, c)));
      }
  EXPECT_LT(worst, 40) << "JPEG and the scaling blur the picture, but keep it";
}

TEST_F(MemoryDots, TheWellLoadsOnlyTheDotItShows) {
  settings().randomSeed = 1111;
  click(128);
  settings().randomSeed = 2222;
  // Clears which dot the well shows but not which dot is current: dot 7 stays current although the
  // well can no longer load it.
  ReactToHoverOverEmptyMemoryDot(g(), window_);
  EXPECT_FALSE(click(kItemMemoryWell)) << "no dot shown: nothing happens";
  EXPECT_EQ(settings().randomSeed, 2222);
  EXPECT_EQ(storage()->memdotStates[7], kCurrent);
  // Puts dot 7 back to full, so that finding it current at the end proves the well's click loaded
  // it.
  MakeNoMemoryDotCurrent(g(), window_);
  ReactToHoverOverMemoryDot(g(), window_, true, 7);
  EXPECT_TRUE(click(kItemMemoryWell));
  EXPECT_EQ(settings().randomSeed, 1111);
  EXPECT_EQ(storage()->memdotStates[7], kCurrent);
}

// A dot whose file was taken away still loads as the dialog expects: the
// settings stay, the dot becomes current.
TEST_F(MemoryDots, ADotWithoutItsFileLeavesTheSettingsAlone) {
  settings().randomSeed = 1111;
  click(124);
  std::remove(prefs_.pathOf(MemoryDotFileName(3)).c_str());
  MakeNoMemoryDotCurrent(g(), window_);
  settings().randomSeed = 2222;
  // The click still asks for a refresh and makes the dot current, though there is no file to read.
  // The seed stays 2222 and no alert is recorded.
  EXPECT_TRUE(click(124));
  EXPECT_EQ(settings().randomSeed, 2222);
  EXPECT_EQ(storage()->memdotStates[3], kCurrent);
  EXPECT_TRUE(RecordedAlerts().empty());
}

TEST_F(MemoryDots, AStoreThatCannotBeWrittenLeavesTheDotAsItWasAndSaysSo) {
  click(122);  // dot 1 current
  // The fault is on only for the click on dot 5. Dot 1 was stored normally before it and has to
  // come through unchanged, both as the current dot and as the one in the well.
  FileWritesFailAt(1);
  click(126);
  FileWritesFailAt(0);
  EXPECT_EQ(storage()->memdotStates[5], kEmpty);
  EXPECT_EQ(storage()->memdotPersistent[5], 0) << "a dot that holds nothing is not kept for later runs";
  EXPECT_EQ(iconOf(5), 470);
  EXPECT_EQ(storage()->memdotStates[1], kCurrent) << "the dot stored before stays current";
  EXPECT_EQ(storage()->shownMemdot, 1);
  EXPECT_FALSE(dotFileExists(5));
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].message, "The settings could not be stored in the memory dot.");
  EXPECT_NE(RecordedAlerts()[0].explanation.find("Kesmara memory dot 5.q1q"), std::string::npos);
  EXPECT_NE(RecordedAlerts()[0].explanation.find("error -36"), std::string::npos)
      << RecordedAlerts()[0].explanation;
}

// The hover timer under a script: the mouse on dot 7 shows its thumbnail,
// on an empty dot clears the well, and off the dots keeps it.
TEST_F(MemoryDots, TheHoverTimerFollowsTheMouseOverTheDots) {
  click(128);
  // Storing dot 2 last leaves it in the well, so hovering over dot 7 has to change something. Dot
  // 5 is never stored and serves as the empty one.
  click(123);
  ASSERT_EQ(storage()->shownMemdot, 2);
  Rect group{}, dot7{}, dot5{};
  ASSERT_TRUE(GetTarvelItemRect(window_, kItemMemoryGroup, &group));
  GetTarvelItemRect(window_, 128, &dot7);
  GetTarvelItemRect(window_, 126, &dot5);
  // The mouse rests there a while; the input's end then ends the loop. Each
  // script starts its own clock, so the timer is installed afresh on it.
  auto restOn = [&](const std::string& point) {
    UseScript("move " + point + "\nwait 0.25\nmove " + point + "\n");
    RemoveMemdotTimer(g());
    ASSERT_EQ(MaybeCreateMemdotTimer(window_, g()), noErr);
    RunAppModalLoopForWindow(window_);
  };
  auto at = [&](const Rect& r) {
    // Item rectangles are relative to the memory group, so the group's corner is added; 6 more
    // pixels each way lands inside the dot.
    return std::to_string(group.left + r.left + 6) + " " + std::to_string(group.top + r.top + 6);
  };
  // The three rests build on each other: the one off the dots proves something only while dot 7 is
  // shown, and the empty dot comes last because it clears the well.
  restOn(at(dot7));
  EXPECT_EQ(storage()->shownMemdot, 7);
  EXPECT_EQ(storage()->hoveredMemdot, 7);
  restOn("300 300");
  EXPECT_EQ(storage()->shownMemdot, 7) << "off the dots the well keeps its thumbnail";
  EXPECT_NE(wellPicture(), nullptr);
  restOn(at(dot5));
  EXPECT_EQ(storage()->shownMemdot, -1);
  EXPECT_EQ(wellPicture(), nullptr);
  EXPECT_EQ(storage()->memdotThumbnail, nullptr);
}

}  // namespace
