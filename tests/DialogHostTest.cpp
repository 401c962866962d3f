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
#include <tuple>
#include <vector>

#include "core/FactorySettings.h"
#include "core/Storage.h"
#include "dialog/AboutBox.h"
#include "dialog/CommandDispatch.h"
#include "dialog/ControlAssociations.h"
#include "dialog/DialogRunner.h"
#include "dialog/DialogSetup.h"
#include "dialog/FactoryCommand.h"
#include "dialog/ItemStash.h"
#include "dialog/controls/BallControl.h"
#include "dialog/controls/ControlClasses.h"
#include "dialog/RandomSettings.h"
#include "dialog/SettingsTransfer.h"
#include "platform/quickdraw/QDRandom.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Windows.h"
#include "plugin/RenderDriving.h"
#include "render/RowStep.h"
#include "tests/support/BuiltBundle.h"
#include "tests/support/HandMadeInstance.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ToolboxTestSupport.h"
#include "windows/Alerts.h"
#include "windows/DialogItems.h"
#include "windows/NibWindows.h"
#include "windows/ProgressWindow.h"

namespace {

// Fixture that links hand-made globals to a storage and the default settings. Tests either run a
// whole dialog through runDialog or open the window with openMainWindow, drive it themselves and
// then tear it down. Many expected numbers are those defaults: thickness 33, size 65, light from
// behind 0.
class DialogHost : public ToolboxTest {
 protected:
  // The preset name is replaced last, so that a later "entry.q1q" shows the settings kept or
  // regained their entry state, unlike the names the random and factory commands write.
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
    // The script needs no closing click: when its input runs out the dialog ends as if OK had been
    // pressed, so PromptUserForInput returns either way.
    UseScript(script);
    PromptUserForInput(globals());
    // Counted after the dialog has returned, so a window, handler, timer or control class it made
    // and did not give back shows up here as a number above 0.
    ToolboxCounts counts = ToolboxLiveCounts();
    EXPECT_EQ(counts.windows, 0) << "after the script:\n" << script;
    EXPECT_EQ(counts.handlers, 0);
    EXPECT_EQ(counts.timers, 0);
    EXPECT_EQ(counts.classes, 0);
    EXPECT_EQ(globals()->dialogWindow, nullptr);
  }

  // The main window set up as the runner does, without its loop.
  WindowRef openMainWindow() {
    // The caller owns the window and must call TearDownMacGUITarvel and then DisposeWindow, in
    // that order, since the teardown still works on the window.
    WindowRef window = CreateKesmaWindow(CreateMVBundle(), "xparams");
    EXPECT_NE(window, nullptr) << "no xparams in the built bundle";
    // The reply is cleared for each window so that no result from an earlier one is read. It is a
    // member because the handler writes to it on later events, long after this function has
    // returned.
    reply = QemZReply{};
    reply.globals = globals();
    InstallOKCancelWindowEventHandler(window, &reply, kDialogModeMain);
    PerformMacGUITarvelSetup(window, globals(), &reply, CreateMVBundle());
    return window;
  }

  // Reads an edit box as a string. The length comes from the size the control reports, so an empty
  // box gives an empty string.
  std::string boxText(WindowRef window, int16 item) {
    char text[256] = {};
    size_t size = 0;
    GetControlData(GetTarvelItem(window, item), 0, kControlEditTextTextTag, 255, text, &size);
    return std::string(text, size);
  }

  HandMadeInstance instance;
  // Owned here; the globals hold just the raw pointer handed over in SetUp.
  std::unique_ptr<Storage> storage = std::make_unique<Storage>();
  QemZReply reply{};
};

// Asking for 77 or for 10 must fill in the same two item numbers and range; pairRole alone tells
// which member was asked about.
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

// Numbers outside the table, such as -4 and 500, have no kind, and neither does item 1, although
// it lies among the dialog's items.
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
  // The map starts each kind at 0, so a kind that no item has, like the ball in degrees, can be
  // compared with 0 below without a special case.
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
  EXPECT_EQ(counts[kItemTypeBallDegrees], 0) << "no item of the dialog is a ball read in degrees";
  // A set drops repeats, so an item listed twice in the stash order would bring the size below 37.
  // That number is also the sum of 23 pairs, 4 check boxes, 7 swatches, 2 balls and the pop-up.
  std::set<int16> walked(kStashOrder.begin(), kStashOrder.end());
  EXPECT_EQ(walked.size(), 37u) << "the stash walks 37 different items";
}

// Spaces are skipped wherever they stand, so "1 2 " reads as 12. One other character spoils the
// whole code, even after digits, and a code that comes to 0 or has no digits is not numeric.
TEST(NumericCommands, DigitsAndSpacesNameAnItem) {
  struct Case {
    const char* code;
    int16 item;  // 0: not numeric
  } cases[] = {{"   5", 5}, {" 5  ", 5}, {"  17", 17}, {" 150", 150}, {"    ", 0}, {"   0", 0},
               {"ok  ", 0}, {"1 2 ", 12}, {"12a ", 0}};
  for (const Case& c : cases) {
    int16 item = -1;
    // FourCC takes a reference to an array of five chars, four and the terminator, while the table
    // holds plain pointers. The cast is valid because each code here is exactly four characters
    // long; a shorter one would be read past its end.
    bool numeric = ExtractANumberFromTheCommand(FourCC(reinterpret_cast<const char(&)[5]>(*c.code)), &item);
    EXPECT_EQ(numeric, c.item != 0) << c.code;
    // The item is compared just for numeric codes; for the others the test asks nothing of the
    // output. Starting from -1 exposes a success that forgot to write it.
    if (c.item) {
      EXPECT_EQ(item, c.item) << c.code;
    }
  }
}

// Typing into the Thickness box (79) beside its slider (12): what the slider
// shows at once, what the settings take one second after the last key, and
// what the box then reads.
struct TypingCase {
  // Becomes part of the test's name, so it may hold letters, digits and underscores but no spaces.
  const char* name;
  const char* typed;
  int sliderAtOnce;
  // The number as read from the box, before range or whole-number rules: 150 stays 150 here while
  // the slider already stands at 100.
  double unstashedAtOnce;
  int settingAfter;
  // Differs from what was typed just when the value had to be held to the range; a fraction or a
  // stray letter stays in the box.
  const char* boxAfter;
};

class Typing : public DialogHost, public ::testing::WithParamInterface<TypingCase> {};

// Runs the loop three times on one window: for the typing itself, then just before and just after
// the one-second timer. The window and its timer must live through all three, so the teardown
// comes last.
TEST_P(Typing, SliderFollowsAtOnceAndSettingsAfterTheTimer) {
  const TypingCase& c = GetParam();
  WindowRef window = openMainWindow();
  ShowWindow(window);
  // The click puts the focus in the box, and the two backspaces remove both digits of the default
  // 33 before the new text goes in.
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
  // Counted from zero like the 0.9 above, so the two waits close in on the timer from both sides.
  // The mouse move is there because a wait needs an action after it to take effect.
  UseScript("wait 1.1\nmove 1 1\n");
  RunAppModalLoopForWindow(window);
  EXPECT_EQ(settings().atmosphereThickness, c.settingAfter);
  EXPECT_EQ(boxText(window, 79), c.boxAfter);
  TearDownMacGUITarvel(window, globals(), &reply);
  DisposeWindow(window);
}

// The box text and the number taken from it can differ: "4a2" counts as 42 but stays as typed
// because 42 is in range, while "150" is out of range and is rewritten as "100".
const TypingCase kTypingCases[] = {
    {"AboveRangeHeldTo100", "150", 100, 150, 100, "100"},
    {"FractionTruncated", "7.9", 7, 7.9, 7, "7.9"},
    {"LettersFilteredOut", "4a2", 42, 42, 42, "4a2"},
};
INSTANTIATE_TEST_SUITE_P(Cases, Typing, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogHost, StashWritesTheBoxWithShortestNumber) {
  WindowRef window = openMainWindow();
  // The value is stashed through the slider's item, 12, and must reach its partner box, 79, as
  // well. The box keeps the fraction, 12.5, while the slider takes the whole part, 12.
  StashValue_core(window, 12, 12.5f);
  EXPECT_EQ(boxText(window, 79), "12.5");
  EXPECT_EQ(GetControlValue(GetTarvelItem(window, 12)), 12);
  StashValue_core(window, 12, 100.0f);
  EXPECT_EQ(boxText(window, 79), "100");
  TearDownMacGUITarvel(window, globals(), &reply);
  DisposeWindow(window);
}

// A ball stashed and read as a ball in degrees keeps the angle itself,
// fractions included; as a plain ball (its table kind) the value goes to its
// control value, not its angle.
TEST_F(DialogHost, ABallInDegreesKeepsItsAngle) {
  ControlClasses classes{};
  // The ball class must be registered before the window is made, or item 100 would not answer as a
  // ball.
  ASSERT_EQ(RegisterControlClasses(&classes), noErr);
  WindowRef window = openMainWindow();
  ControlRef ball = GetTarvelItem(window, 100);
  ASSERT_NE(ball, nullptr);
  // A local copy of the table entry: changing its type here leaves the table alone, so
  // GetAssociations(100) further down still describes a plain ball.
  ControlAssociations inDegrees = GetAssociations(100);
  inDegrees.itemType = kItemTypeBallDegrees;
  // A negative angle, a fraction and zero are all tried. Zero has to come last: the check after
  // the loop expects the angle still at 0, and a plain stash that wrote the angle would show 45
  // instead.
  for (float degrees : {90.0f, -135.5f, 12.75f, 0.0f}) {
    StashValueAs(window, 100, inDegrees, degrees);
    float shown = -1000;
    ASSERT_EQ(HIBallControlGetDegrees(ball, &shown), noErr);
    EXPECT_NEAR(shown, degrees, 1e-3) << degrees;
    EXPECT_NEAR(UnStashValueAs(window, 100, inDegrees), degrees, 1e-3) << degrees;
  }
  StashValueAs(window, 100, GetAssociations(100), 45.0f);
  EXPECT_NEAR(UnStashValueAs(window, 100, inDegrees), 0.0, 1e-3) << "a plain ball's stash leaves the angle";
  EXPECT_EQ(UnStashValueAs(nullptr, 100, inDegrees), -10.0) << "no window";
  TearDownMacGUITarvel(window, globals(), &reply);
  DisposeWindow(window);
  // The classes go after the window, since its controls are made from them.
  UnregisterControlClasses(&classes);
}

TEST_F(DialogHost, DraggingASliderWritesItsBoxAndThenTheSettings) {
  WindowRef window = openMainWindow();
  ShowWindow(window);
  // Drag the Size slider's thumb well to the right.
  UseScript("drag 37 400 0\n");
  RunAppModalLoopForWindow(window);
  int value = GetControlValue(GetTarvelItem(window, 37));
  // The slider starts at the default 65. The exact end value depends on the slider's geometry, so
  // the test asks for any larger value and then that box and settings agree with it.
  EXPECT_GT(value, 65);
  EXPECT_EQ(boxText(window, 86), std::to_string(value));
  EXPECT_EQ(settings().planetSize, value) << "the slider's command took the controls into the settings";
  TearDownMacGUITarvel(window, globals(), &reply);
  DisposeWindow(window);
}

TEST_F(DialogHost, OkWithinASecondOfTypingKeepsTheTypedValue) {
  // There is no wait in the script, so Return arrives before the typing timer is due. OK must
  // therefore take the box into the settings itself; otherwise the default 33 would remain.
  runDialog("click 79\nkey backspace\nkey backspace\ntype 90\nkey return\n");
  EXPECT_EQ(settings().atmosphereThickness, 90);
  EXPECT_EQ(globals()->result, resultOK);
}

TEST_F(DialogHost, CancelRestoresTheEntrySettingsButNotTheCentre) {
  // The size slider and check box 52 are changed before item 2 cancels, so finding 65 and 0
  // afterwards means they were put back, not that they were left alone.
  runDialog("drag 37 400 0\nclick 52\nclick 27\nclick 2\n");
  EXPECT_EQ(globals()->result, resultUserCancelled);
  EXPECT_EQ(globals()->dialogOutcome, kDialogOutcomeCancelled);
  EXPECT_EQ(settings().planetSize, 65);
  EXPECT_EQ(settings().lightFromBehind, 0);
  EXPECT_STREQ(settings().presetName, "entry.q1q");
}

// The script ticks a check box and then runs out without pressing a button. The change is kept and
// the result is OK, which the other scripts lacking a closing click rely on.
TEST_F(DialogHost, TheInputEndingCountsAsOk) {
  runDialog("click 52\n");
  EXPECT_EQ(globals()->result, resultOK);
  EXPECT_EQ(settings().lightFromBehind, 1);
}

TEST_F(DialogHost, TypedAboveTheRangeIsHeldAndTheTextRewritten) {
  WindowRef window = openMainWindow();
  // The text is put straight into the control and the transfer called directly, so no typing timer
  // is involved. 150 is held to 100 and the box rewritten; 12.9 gives 12 but keeps its text; an
  // empty box gives 0 and stays empty.
  for (auto [typed, expected, text] : {std::tuple{"150", 100, "100"}, {"12.9", 12, "12.9"}, {"", 0, ""}}) {
    SetControlData(GetTarvelItem(window, 79), 0, kControlEditTextTextTag, std::strlen(typed), typed);
    Controls2Settings(window, globals());
    EXPECT_EQ(settings().atmosphereThickness, expected) << typed;
    EXPECT_EQ(boxText(window, 79), text) << typed;
  }
  TearDownMacGUITarvel(window, globals(), &reply);
  DisposeWindow(window);
}

TEST_F(DialogHost, SettingsThroughTheControlsComeBackUnchanged) {
  // Every integer setting of the table at a value of its own.
  SetQDGlobalsRandomSeed(7);
  // The fixed seed makes every run draw the same values. The lines after it then pin a few
  // settings to values other than their defaults.
  RandomizeSettings(globals());
  settings().layerMode = layerCities;
  settings().planetSize = 91, settings().lightFromBehind = 1, settings().singleLandColor = 1;
  TParameters before = settings();
  WindowRef window = openMainWindow();
  Settings2Controls(window, globals());
  EXPECT_EQ(GetControlValue(GetTarvelItem(window, 73)), layerCities);
  EXPECT_EQ(boxText(window, 86), "91");
  // Treats the integer settings as one unbroken run of int32 beginning at atmosphereThickness, as
  // the loop below does too; a field of another size among them would break both. Clearing the run
  // proves that what comes back was read from the controls.
  std::memset(&settings().atmosphereThickness, 0, kSettingIntegerCount * sizeof(int32));
  settings().layerMode = 0;
  Controls2Settings(window, globals());
  for (int i = 0; i < kSettingIntegerCount; ++i) {
    // The spares carry no control and were cleared; every other setting
    // came back from its control.
    const int32* got = &settings().atmosphereThickness + i;
    const int32* want = &before.atmosphereThickness + i;
    // Told apart by address, because the loop walks the settings by position and not by name.
    if (got == &settings().spareValue1 || got == &settings().spareValue2) continue;
    EXPECT_EQ(*got, *want) << "setting " << i;
  }
  EXPECT_EQ(settings().layerMode, layerCities);
  // Balls and swatches without their classes do not answer: the settings
  // keep what they hold.
  EXPECT_EQ(std::memcmp(settings().lightDirection, before.lightDirection, sizeof before.lightDirection), 0);
  EXPECT_EQ(std::memcmp(&settings().landColor, &before.landColor, sizeof before.landColor), 0);
  TearDownMacGUITarvel(window, globals(), &reply);
  DisposeWindow(window);
}

TEST_F(DialogHost, AMissingBallLeavesTheDirectionAlone) {
  float x = 0.25f, y = 0.5f, z = 0.75f;
  // With null in place of the third argument there is nothing to read from, and the three values
  // must keep what the caller put in them. The same goes for the swatch below.
  GrabBallValues(globals(), 112, nullptr, &x, &y, &z);
  EXPECT_EQ(x, 0.25f);
  EXPECT_EQ(y, 0.5f);
  EXPECT_EQ(z, 0.75f);
  RGBColor color{1, 2, 3};
  GrabSwatchValues(globals(), 7, nullptr, &color);
  EXPECT_EQ(color.red, 1);
}

// Saves the settings with Ferreting, changes as much as possible, and brings them back with
// UnFerreting. The centre and the cloud source are the exceptions and must keep the values set
// after the save.
TEST_F(DialogHost, TheFerretKeepsTheCentreAndCloudSource) {
  SetQDGlobalsRandomSeed(3);
  RandomizeSettings(globals());
  TParameters copy{}, before = settings();
  Ferreting(&copy, globals());
  SetQDGlobalsRandomSeed(99);
  RandomizeSettings(globals());
  // Set by hand so that these fields differ from the saved ones whatever the second random draw
  // gave; without a difference the comparisons below would prove nothing.
  settings().lightDirection[0] = 0.5f, settings().planetAxis[1] = 0.25f, settings().layerMode = 9;
  std::strcpy(settings().presetName, "changed");
  settings().planetCenterX = 0.1f, settings().planetCenterY = 0.2f, settings().cloudSource = 7;
  UnFerreting(&copy, globals());
  EXPECT_EQ(std::memcmp(&settings().atmosphereThickness, &before.atmosphereThickness,
                        kSettingIntegerCount * sizeof(int32)), 0);
  // Compares eight colours in one go, which holds as long as they lie one after another starting
  // at landColor.
  EXPECT_EQ(std::memcmp(&settings().landColor, &before.landColor, 8 * sizeof(RGBColor)), 0) << "all eight colours";
  EXPECT_EQ(std::memcmp(settings().lightDirection, before.lightDirection, sizeof before.lightDirection), 0);
  EXPECT_EQ(std::memcmp(settings().planetAxis, before.planetAxis, sizeof before.planetAxis), 0);
  EXPECT_EQ(settings().layerMode, before.layerMode);
  EXPECT_EQ(settings().randomSeed, before.randomSeed);
  EXPECT_STREQ(settings().presetName, before.presetName);
  EXPECT_EQ(settings().planetCenterX, 0.1f);
  EXPECT_EQ(settings().planetCenterY, 0.2f);
  EXPECT_EQ(settings().cloudSource, 7);
}

// Which commands each window mode handles: handled commands stop at the
// window; others reach the spy on the application.
struct ModeCase {
  int32 mode;
  UInt32 command;
  // True when the window's handler stops the event, so that the spy on the application sees
  // nothing.
  bool handled;
  // What the reply holds afterwards; 0 means it was left untouched. The factory command in the
  // main window stores its item number although it still counts as not handled.
  int16 result;
};

// Adds the means to send one command to a window and to see whether it travels past it.
class CommandMatrix : public DialogHost {
 protected:
  // Notes the command and answers that it was not handled, so the spy does not itself stop the
  // event. The user data must point to a vector of UInt32, as given at the installation.
  static OSStatus spy(EventHandlerCallRef, EventRef event, void* seen) {
    static_cast<std::vector<UInt32>*>(seen)->push_back(CommandIDOfEvent(event));
    return eventNotHandledErr;
  }
  // Builds a command event by hand and sends it directly to the window, without a script or a
  // loop, so the effects can be checked as soon as this returns.
  void send(WindowRef window, UInt32 commandID, UInt32 modifiers = 0) {
    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &event), noErr);
    HICommandExtended command{};
    command.commandID = commandID;
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    // With no modifiers the parameter is left out altogether, so the handler also gets to see an
    // event that lacks it.
    if (modifiers) SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    SendEventToEventTarget(event, GetWindowEventTarget(window));
    ReleaseEvent(event);
  }
  // The web button opens the home page: with a program that does nothing,
  // never the desktop's browser.
  ScopedEnv opener_{"KESMARA_OPENER", "true"};
};

TEST_F(CommandMatrix, EachModeHandlesItsCommands) {
  const UInt32 factory = NumericCommandOfItem(kItemFactory), unknown = FourCC("abcd");
  // Each row is a mode, a command, whether the window stops it, and the result left in the reply.
  // Refresh and factory work in the main mode alone, and the progress mode is tried with Cancel as
  // its one handled command.
  const ModeCase cases[] = {
      {kDialogModeMain, kHICommandOK, true, 1},          {kDialogModeMain, kHICommandCancel, true, 2},
      {kDialogModeMain, kCommandWebButton, true, 5},     {kDialogModeMain, kCommandDeveloper, true, 0},
      {kDialogModeMain, kCommandRefresh, true, 0},       {kDialogModeMain, factory, false, kItemFactory},
      {kDialogModeMain, unknown, false, 0},
      {kDialogModeAboutSheet, kHICommandOK, true, 1},    {kDialogModeAboutSheet, kCommandRefresh, false, 0},
      {kDialogModeAboutSheet, factory, false, 0},        {kDialogModeAboutSheet, kCommandWebButton, true, 5},
      {kDialogModeAlertoid, kHICommandCancel, true, 2},  {kDialogModeAlertoid, kCommandRefresh, false, 0},
      {kDialogModeAlertoid, factory, false, 0},          {kDialogModeAlertoid, kCommandDeveloper, true, 0},
      {kDialogModeProgress, kHICommandCancel, true, 2},  {kDialogModeProgress, kCommandRefresh, false, 0},
      {kDialogModeProgress, factory, false, 0},          {kDialogModeProgress, unknown, false, 0},
  };
  for (const ModeCase& c : cases) {
    // What is tested depends on the mode given to the handler, so one window serves for all modes
    // but the main one. A new window and reply for each case keep results from carrying over.
    WindowRef window = CreateKesmaWindow(CreateMVBundle(), c.mode == kDialogModeMain ? "xparams" : "progress");
    QemZReply modeReply{};
    modeReply.globals = globals();
    InstallOKCancelWindowEventHandler(window, &modeReply, c.mode);
    std::vector<UInt32> seen;
    EventHandlerRef spyHandler = nullptr;
    EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(GetApplicationEventTarget(), spy, 1, &process, &seen, &spyHandler);
    // Reset for each case, as an earlier factory command would have left its own name here and
    // factoryRan would be true for the wrong reason.
    std::strcpy(settings().presetName, "entry.q1q");
    send(window, c.command);
    EXPECT_EQ(seen.empty(), c.handled) << "mode " << c.mode << " command " << std::hex << c.command;
    EXPECT_EQ(modeReply.result, c.result) << "mode " << c.mode << " command " << std::hex << c.command;
    bool factoryRan = std::strcmp(settings().presetName, kFactoryPresetName) == 0;
    EXPECT_EQ(factoryRan, c.mode == kDialogModeMain && c.command == factory) << "mode " << c.mode;
    // The spy sits on the application and would outlive the window. It has to go before this round
    // ends, because it writes into the local vector.
    RemoveEventHandler(spyHandler);
    DisposeWindow(window);
  }
}

TEST_F(CommandMatrix, OptionClickOnTheWebButtonRunsNoRefresh) {
  WindowRef window = openMainWindow();
  for (UInt32 modifiers : {UInt32(optionKey), UInt32(0)}) {
    // Makes settings and controls disagree so that a refresh can be seen: if one runs, the
    // slider's 65 replaces the 12; if none runs, the 12 stays.
    settings().planetSize = 12;  // the controls still show 65
    send(window, NumericCommandOfItem(kItemWebPage), modifiers);
    EXPECT_EQ(reply.result, kItemWebPage);
    EXPECT_EQ(globals()->optionKeyDown, modifiers ? 1 : 0);
    // A refresh takes the controls into the settings; the option-click's
    // item is 0 for the later steps, so it runs none.
    EXPECT_EQ(settings().planetSize, modifiers ? 12 : 65);
  }
  TearDownMacGUITarvel(window, globals(), &reply);
  DisposeWindow(window);
}

// Draws 20000 sets from a fixed seed, collects the values seen for each field, and asks that the
// smallest and largest be exactly the limits and, where marked, that nothing between them is
// missing.
TEST_F(DialogHost, RandomSettingsCoverEveryRange) {
  struct Range {
    const char* name;
    // A pointer to member, so that one loop can collect and check all the fields of the table.
    int32 TParameters::*field;
    int lo, hi;
    // False for randomSeed alone, which has 2048 possible values; there just the two ends are
    // checked.
    bool every;  // every value of lo..hi is reached
  };
  const Range ranges[] = {
      {"cloudHeight", &TParameters::cloudHeight, 25, 100, true},
      {"cloudShadow", &TParameters::cloudShadow, 70, 100, true},
      {"lightingContrast", &TParameters::lightingContrast, 0, 100, true},
      {"terrainRoughness", &TParameters::terrainRoughness, 40, 70, true},
      {"spareValue1", &TParameters::spareValue1, 0, 30, true},
      {"hurricaneRadius", &TParameters::hurricaneRadius, 5, 50, true},
      {"hurricaneCount", &TParameters::hurricaneCount, 0, 30, true},
      {"hurricaneTwist", &TParameters::hurricaneTwist, 30, 70, true},
      {"realClouds", &TParameters::realClouds, 0, 1, true},
      {"seaLevel", &TParameters::seaLevel, 0, 100, true},
      {"landColorBalance", &TParameters::landColorBalance, 30, 70, true},
      {"craterDepth", &TParameters::craterDepth, 30, 60, true},
      {"cloudShear", &TParameters::cloudShear, 50, 100, true},
      {"cloudGain", &TParameters::cloudGain, 0, 100, true},
      {"spareValue2", &TParameters::spareValue2, 0, 20, true},
      {"iceExtent", &TParameters::iceExtent, 0, 100, true},
      {"cloudRelief", &TParameters::cloudRelief, 20, 80, true},
      {"randomSeed", &TParameters::randomSeed, 0, 2047, false},
      {"useTerrainImage", &TParameters::useTerrainImage, 0, 1, true},
      {"relief", &TParameters::relief, 10, 60, true},
      {"cloudAmount", &TParameters::cloudAmount, 0, 50, true},
      {"atmosphereBrightness", &TParameters::atmosphereBrightness, 25, 75, true},
      {"atmosphereThickness", &TParameters::atmosphereThickness, 0, 29, true},  // 29 x 25 <= 725
  };
  std::map<std::string, std::set<int32>> seen;
  std::set<int32> craterCounts, cityDensities, cloudChannels;
  SetQDGlobalsRandomSeed(12345);
  for (int draw = 0; draw < 20000; ++draw) {
    RandomizeSettings(globals());
    const TParameters& p = settings();
    for (const Range& r : ranges) seen[r.name].insert(p.*r.field);
    // Thickness and brightness limit each other: at brightness 25 the thickness may reach 29, but
    // at 75 no more than 9, as 10 x 75 = 750 would be over.
    ASSERT_LE(p.atmosphereThickness * p.atmosphereBrightness, 725);
    craterCounts.insert(p.craterCount);
    // More craters mean smaller ones, by whole-number division: 35 craters give 1750 / 35 = 50 and
    // 18 give 97, while 10 would give 175 and is held to 100. Zero craters take a fixed 35, which
    // also avoids dividing by zero.
    ASSERT_EQ(p.craterRadius, p.craterCount == 0 ? 35 : std::min(1750 / p.craterCount, 100)) << p.craterCount;
    cityDensities.insert(p.cityDensity);
    ASSERT_EQ(p.cloudSmoothness, 25);
    for (uint16 c : {p.cloudColor.red, p.cloudColor.green, p.cloudColor.blue}) {
      // Each channel is 57375 plus a multiple of 255. The top, 65025, is 30 steps up, which makes
      // the 31 values counted at the end.
      ASSERT_EQ((c - 57375) % 255, 0) << c;
      cloudChannels.insert(c);
    }
    ASSERT_GE(p.cityLightColor.red, 35805);
    ASSERT_LE(p.cityLightColor.red, 48141);
    ASSERT_GE(p.cityLightColor.green, 33445);
    ASSERT_LE(p.cityLightColor.green, 45781);
    ASSERT_GE(p.cityLightColor.blue, 26368);
    ASSERT_LE(p.cityLightColor.blue, 38704);
  }
  for (const Range& r : ranges) {
    const std::set<int32>& values = seen[r.name];
    // The set is sorted, so its first and last elements are the smallest and largest value drawn.
    EXPECT_EQ(*values.begin(), r.lo) << r.name;
    EXPECT_EQ(*values.rbegin(), r.hi) << r.name;
    if (r.every) {
      // With both ends already matched, a full count means no gap: 25..100 must give 76 different
      // values.
      EXPECT_EQ(int(values.size()), r.hi - r.lo + 1) << r.name;
    }
  }
  EXPECT_EQ(craterCounts.size(), 27u) << "0 and 10..35";
  EXPECT_EQ(*craterCounts.begin(), 0);
  EXPECT_EQ(cityDensities.size(), 52u) << "0 and 30..80";
  EXPECT_EQ(cloudChannels.size(), 31u) << "57375..65025 in steps of 255";
}

TEST_F(DialogHost, SeedChangesOnlyTheSeedAndTheName) {
  SetQDGlobalsRandomSeed(5);
  TParameters before;
  // Copied as raw bytes, padding included, because the whole structure is compared with memcmp at
  // the end and plain assignment need not copy padding.
  std::memcpy(&before, &settings(), sizeof before);
  bool refresh = false;
  RandomSeedIt(globals(), nullptr, kItemRandomSeed, &refresh);
  EXPECT_TRUE(refresh);
  EXPECT_STREQ(settings().presetName, "random settings.q1q");
  EXPECT_GE(settings().randomSeed, 0);
  EXPECT_LE(settings().randomSeed, 2047);
  // Puts back the two fields that may change, the seed and the name; after that a single differing
  // byte anywhere else fails the comparison.
  settings().randomSeed = before.randomSeed;
  std::memcpy(settings().presetName, before.presetName, sizeof before.presetName);
  EXPECT_EQ(std::memcmp(&settings(), &before, sizeof before), 0);
}

TEST_F(DialogHost, FactoryGivesTheFactorySettings) {
  TParameters factory;
  // The settings from SetUp are the defaults and serve as the factory values to compare with. The
  // preset name is the one field SetUp changed, so it is checked separately and put back before
  // the comparison.
  std::memcpy(&factory, &settings(), sizeof factory);
  SetQDGlobalsRandomSeed(11);
  RandomizeSettings(globals());
  settings().spareColor = RGBColor{0, 0, 0};
  std::strcpy(settings().presetName, "mine.q1q");
  bool refresh = false;
  // The command is given an item that is not its own and must do nothing: no refresh asked for and
  // the name left as it was.
  Factory(globals(), nullptr, kItemSavePreset, &refresh);
  EXPECT_FALSE(refresh) << "another item's command";
  EXPECT_STREQ(settings().presetName, "mine.q1q");
  Factory(globals(), nullptr, kItemFactory, &refresh);
  EXPECT_TRUE(refresh);
  EXPECT_STREQ(settings().presetName, "plain settings.q1q");
  EXPECT_EQ(settings().spareColor.red, 0) << "the spare colour is not a factory value";
  settings().spareColor = factory.spareColor;
  std::memcpy(settings().presetName, factory.presetName, sizeof factory.presetName);
  EXPECT_EQ(std::memcmp(&settings(), &factory, sizeof factory), 0);
}

TEST_F(DialogHost, ProgressBarCancellingAndCancel) {
  // Without the host's abort callback, a true answer from the polls below can come from the
  // progress window alone.
  globals()->filterRecord->abortProc = nullptr;
  settings().renderMode = renderIntoPyramid;
  MondoProgressShowCancelling(globals());  // no window: nothing to change
  DestroyMondoProgress(globals());
  CreateMondoProgressWindow(globals());
  WindowRef window = globals()->progressWindow;
  ASSERT_NE(window, nullptr);
  ControlRef bar = GetTarvelItem(window, kItemProgressBar);
  globals()->passIndex = 2;
  // The bar runs to 1000 over all passes: pass index 2, half done, of 11 gives (2 + 0.5) / 11 x
  // 1000 = 227.27, shown as 227.
  MondoProgressUpdate(globals(), 50, 100, 11);
  EXPECT_EQ(GetControlValue(bar), 227);
  globals()->passIndex = 10;
  // The last pass has index 10, so when complete it gives (10 + 1) / 11 and the bar is exactly
  // full.
  MondoProgressUpdate(globals(), 100, 100, 11);
  EXPECT_EQ(GetControlValue(bar), 1000);
  globals()->passIndex = 0;
  // Takes the bar back to the start, so that the 1000 read next must come from the cancelling call
  // and not from the update before.
  MondoProgressUpdate(globals(), 0, 100, 1);
  MondoProgressShowCancelling(globals());
  EXPECT_EQ(GetControlValue(bar), 1000);
  char text[64] = {};
  size_t size = 0;
  GetControlData(GetTarvelItem(window, kItemProgressText), 0, kControlStaticTextTextTag, sizeof text, text, &size);
  EXPECT_EQ(std::string(text, size), "Cancelling...");

  // Escape presses Cancel once the events are let through.
  EXPECT_FALSE(ProgressWindowCancelled(globals()));
  UseScript("key escape\n");
  // The key is just queued until a loop runs; this single pass without waiting delivers it to the
  // progress window.
  RunCurrentEventLoop(kEventDurationNoWait);
  EXPECT_TRUE(ProgressWindowCancelled(globals()));
  int answeredTrue = 0;
  // One full interval of polls contains exactly one that really asks, wherever the poll counter
  // stood at the start, so the sum is 1 and not 32.
  for (int poll = 0; poll < kAbortPollInterval; ++poll) answeredTrue += CCTestAbort(globals()) ? 1 : 0;
  EXPECT_EQ(answeredTrue, 1) << "one poll of 32 asks, and the cancelled window answers";

  DestroyMondoProgress(globals());
  // A second call finds no window and must do nothing, as the one before the window was made did.
  DestroyMondoProgress(globals());
  EXPECT_EQ(globals()->progressWindow, nullptr);
  EXPECT_EQ(ToolboxLiveCounts().windows, 0);
  EXPECT_EQ(ToolboxLiveCounts().handlers, 0);
}

TEST_F(DialogHost, AboutWindowRunsUntilDismissed) {
  UseScript("");
  // Unlike the main dialog, where running out of input counts as OK, this window then returns 0,
  // which tells it apart from a real OK.
  EXPECT_EQ(ShowAboutBox(nullptr), 0) << "no input: it ends at once";
  UseScript("key return\n");
  EXPECT_EQ(ShowAboutBox(nullptr), kDialogResultOK);
  QemZReply untouched{};
  untouched.result = 77;
  // When no window of that name can be made there is no answer to give, and the reply must keep
  // its 77.
  ShowTarvelAlertoid("no such window", &untouched);
  EXPECT_EQ(untouched.result, 77);
  EXPECT_EQ(ToolboxLiveCounts().windows, 0);
  EXPECT_EQ(ToolboxLiveCounts().handlers, 0);
}

TEST_F(DialogHost, TheAboutSheetGoesWithTheDialog) {
  // The sheet is opened twice, and the second time the input ends while it is still open. The
  // counters in runDialog then show whether it was removed along with the main window.
  runDialog("click 25\nkey return\nclick 25\n");
  EXPECT_EQ(globals()->result, resultOK);
}

// The presence of the progress window is what holds the typing timer back. A refresh in that time
// would change the settings in the middle of an export.
TEST_F(DialogHost, TheTypingTimerWaitsWhileAnExportRuns) {
  WindowRef window = openMainWindow();
  ShowWindow(window);
  UseScript("click 79\nkey backspace\nkey backspace\ntype 90\n");
  RunAppModalLoopForWindow(window);
  CreateMondoProgressWindow(globals());
  ASSERT_NE(globals()->progressWindow, nullptr);
  // The export's abort polls let events through 1.5 s after the typing.
  UseScript("wait 1.5\nmove 1 1\n");
  // Lets events through without waiting, and twice, as repeated abort polls would. By then 1.5 s
  // have passed and the one-second timer is overdue, yet the settings must still hold 33.
  RunCurrentEventLoop(kEventDurationNoWait);
  RunCurrentEventLoop(kEventDurationNoWait);
  EXPECT_EQ(settings().atmosphereThickness, 33) << "no refresh inside the export";
  DestroyMondoProgress(globals());
  UseScript("wait 3\nmove 1 1\n");
  // With the progress window gone the loop runs as usual again, and the typed 90 must still
  // arrive: the refresh was put off, not dropped.
  RunAppModalLoopForWindow(window);
  EXPECT_EQ(settings().atmosphereThickness, 90) << "the typed value arrives after the export";
  TearDownMacGUITarvel(window, globals(), &reply);
  DisposeWindow(window);
}

}  // namespace
