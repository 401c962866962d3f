// The plug-in's own main dialog, driven headless as a user would: the
// association table, sliders kept in step with their boxes, typing and its
// timer, settings and controls moved into each other, the commands of every
// window mode, random settings, factory settings, the about and progress
// windows, and nothing left behind after the dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/Storage.h"
#include "dialog/AboutBox.h"
#include "dialog/Alerts.h"
#include "dialog/CommandDispatch.h"
#include "dialog/ControlAssociations.h"
#include "dialog/DialogItems.h"
#include "dialog/DialogRunner.h"
#include "dialog/DialogSetup.h"
#include "dialog/FactorySettings.h"
#include "dialog/NibWindows.h"
#include "dialog/ProgressWindow.h"
#include "dialog/RandomSettings.h"
#include "dialog/SettingsTransfer.h"
#include "platform/quickdraw/QDRandom.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/BuiltBundle.h"
#include "tests/support/HandMadeInstance.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

class DialogHost : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    UseBuiltBundle();
    instance.globals.storage = storage.get();
    GrabDefaultSettings(&instance.globals);
    std::strcpy(settings().presetName, "entry.q1q");
  }

  TParameters& settings() { return instance.parameters; }
  Globals* globals() { return &instance.globals; }

  // Runs the whole dialog on a script; the counters must show nothing left.
  void runDialog(const std::string& script) {
    UseScript(script);
    PromptUserForInput(globals());
    ToolboxCounts counts = ToolboxLiveCounts();
    EXPECT_EQ(counts.windows, 0) << "after the script:\n" << script;
    EXPECT_EQ(counts.handlers, 0);
    EXPECT_EQ(counts.timers, 0);
    EXPECT_EQ(counts.classes, 0);
    EXPECT_EQ(counts.icons, 0);
    EXPECT_EQ(globals()->dialogWindow, nullptr);
  }

  // The main window set up as the runner does, without its loop.
  WindowRef openMainWindow() {
    WindowRef window = CreateKesmaWindow(CreateMVBundle(), "xparams");
    EXPECT_NE(window, nullptr) << "no xparams in the built bundle";
    reply = QemZReply{};
    reply.globals = globals();
    InstallOKCancelWindowEventHandler(window, &reply, kDialogModeMain);
    PerformMacGUITarvelSetup(window, globals(), &reply, CreateMVBundle());
    return window;
  }

  std::string boxText(WindowRef window, int16 item) {
    char text[256] = {};
    size_t size = 0;
    GetControlData(GetTarvelItem(window, item), 0, kControlEditTextTextTag, 255, text, &size);
    return std::string(text, size);
  }

  HandMadeInstance instance;
  std::unique_ptr<Storage> storage = std::make_unique<Storage>();
  QemZReply reply{};
};

}  // namespace

TEST(ControlAssociationTable, EitherMemberOfAPairAnswersThePair) {
  ControlAssociations text{}, slider{};
  NiceGetAssociations(77, &text);
  NiceGetAssociations(10, &slider);
  EXPECT_EQ(text.textItem, 77);
  EXPECT_EQ(text.sliderItem, 10);
  EXPECT_EQ(text.pairRole, kPairRoleEditText);
  EXPECT_EQ(slider.textItem, 77);
  EXPECT_EQ(slider.sliderItem, 10);
  EXPECT_EQ(slider.pairRole, kPairRoleSlider);
  EXPECT_EQ(text.minValue, 0);
  EXPECT_EQ(text.maxValue, 100);
}

TEST(ControlAssociationTable, StrictKinds) {
  struct Case {
    int32 item, kind;
  } cases[] = {{77, kItemTypeEditText}, {10, kItemTypeSliderPair}, {73, kItemTypePopup},  {500, kItemTypeNone},
               {-4, kItemTypeNone},     {21, kItemTypeCheckbox},   {100, kItemTypeBall}, {25, kItemTypeAbout},
               {119, kItemTypeThumbnailWell}, {121, kItemTypeMemoryDot}, {145, kItemTypeMemoryDot},
               {146, kItemTypeStaticText},    {14, kItemTypeColorSwatch}, {150, kItemTypePushButton},
               {1, kItemTypeNone}};
  for (const Case& c : cases) EXPECT_EQ(GetStrictItemType(c.item), c.kind) << "item " << c.item;
}

TEST(ControlAssociationTable, KindsCountAsTheDialogHasThem) {
  // 23 pairs of two, 29 static texts, 4 check boxes, 13 push buttons, 7
  // swatches, 2 balls, the pop-up, the about button, 25 dots, the well.
  std::map<int32, int> counts;
  for (int item = 0; item < 200; ++item) ++counts[GetStrictItemType(item)];
  EXPECT_EQ(counts[kItemTypeSliderPair], 23);
  EXPECT_EQ(counts[kItemTypeEditText], 23);
  EXPECT_EQ(counts[kItemTypeStaticText], 29);
  EXPECT_EQ(counts[kItemTypeCheckbox], 4);
  EXPECT_EQ(counts[kItemTypePushButton], 13);
  EXPECT_EQ(counts[kItemTypeColorSwatch], 7);
  EXPECT_EQ(counts[kItemTypeBall], 2);
  EXPECT_EQ(counts[kItemTypePopup], 1);
  EXPECT_EQ(counts[kItemTypeAbout], 1);
  EXPECT_EQ(counts[kItemTypeMemoryDot], 25);
  EXPECT_EQ(counts[kItemTypeThumbnailWell], 1);
  std::set<int16> walked(kStashOrder.begin(), kStashOrder.end());
  EXPECT_EQ(walked.size(), 37u) << "the stash walks 37 different items";
}

TEST(NumericCommands, DigitsAndSpacesNameAnItem) {
  struct Case {
    const char* code;
    int16 item;  // 0: not numeric
  } cases[] = {{"   5", 5}, {" 5  ", 5}, {"  17", 17}, {" 150", 150}, {"    ", 0}, {"   0", 0},
               {"ok  ", 0}, {"1 2 ", 12}, {"12a ", 0}};
  for (const Case& c : cases) {
    int16 item = -1;
    bool numeric = ExtractANumberFromTheCommand(FourCC(reinterpret_cast<const char(&)[5]>(*c.code)), &item);
    EXPECT_EQ(numeric, c.item != 0) << c.code;
    if (c.item) {
      EXPECT_EQ(item, c.item) << c.code;
    }
  }
}

// Typing into the Thickness box (79) beside its slider (12): what the slider
// shows at once, what the settings take one second after the last key, and
// what the box then reads.
struct TypingCase {
  const char* name;
  const char* typed;
  int sliderAtOnce;
  double unstashedAtOnce;
  int settingAfter;
  const char* boxAfter;
};

class Typing : public DialogHost, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(Typing, SliderFollowsAtOnceAndSettingsAfterTheTimer) {
  const TypingCase& c = GetParam();
  WindowRef window = openMainWindow();
  ShowWindow(window);
  UseScript(std::string("click 79\nkey backspace\nkey backspace\ntype ") + c.typed + "\n");
  RunAppModalLoopForWindow(window);
  EXPECT_EQ(boxText(window, 79), c.typed);
  EXPECT_EQ(GetControlValue(GetTarvelItem(window, 12)), c.sliderAtOnce);
  EXPECT_EQ(settings().atmosphereThickness, 33) << "nothing reaches the settings before the timer";
  EXPECT_DOUBLE_EQ(get_floatbox_tarvel(window, 79), c.unstashedAtOnce);

  // Each script's clock starts at 0, as the typing did; a wait lets time
  // pass before the action after it.
  UseScript("wait 0.9\nmove 1 1\n");
  RunAppModalLoopForWindow(window);
  EXPECT_EQ(settings().atmosphereThickness, 33) << "0.9 s after the last key";
  UseScript("wait 1.1\nmove 1 1\n");
  RunAppModalLoopForWindow(window);
  EXPECT_EQ(settings().atmosphereThickness, c.settingAfter);
  EXPECT_EQ(boxText(window, 79), c.boxAfter);
  TearDownMacGUITarvel(window, globals(), &reply);
  DisposeWindow(window);
}

const TypingCase kTypingCases[] = {
    {"AboveRangeHeldTo100", "150", 100, 150, 100, "100"},
    {"FractionTruncated", "7.9", 7, 7.9, 7, "7.9"},
    {"LettersFilteredOut", "4a2", 42, 42, 42, "4a2"},
};
INSTANTIATE_TEST_SUITE_P(Cases, Typing, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogHost, StashWritesTheBoxWithShortestNumber) {
  WindowRef window = openMainWindow();
  StashValue_core(window, 12, 12.5f);
  EXPECT_EQ(boxText(window, 79), "12.5");
  EXPECT_EQ(GetControlValue(GetTarvelItem(window, 12)), 12);
  StashValue_core(window, 12, 100.0f);
  EXPECT_EQ(boxText(window, 79), "100");
  TearDownMacGUITarvel(window, globals(), &reply);
  DisposeWindow(window);
}

TEST_F(DialogHost, DraggingASliderWritesItsBoxAndThenTheSettings) {
  WindowRef window = openMainWindow();
  ShowWindow(window);
  // Drag the Size slider's thumb well to the right.
  UseScript("drag 37 400 0\n");
  RunAppModalLoopForWindow(window);
  int value = GetControlValue(GetTarvelItem(window, 37));
  EXPECT_GT(value, 65);
  EXPECT_EQ(boxText(window, 86), std::to_string(value));
  EXPECT_EQ(settings().planetSize, value) << "the slider's command took the controls into the settings";
  TearDownMacGUITarvel(window, globals(), &reply);
  DisposeWindow(window);
}
