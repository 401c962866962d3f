// The windowing toolkit's contract: handler chains, standard handling,
// values, windows disposed inside their handlers, timers in nested loops,
// modal loops, keys, sliders, pop-ups, radio groups, data sizes, mouse
// tracking from the input stream and the active window.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/BuiltBundle.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

using Contract = ToolboxTest;

struct ChainLog {
  std::vector<std::string> calls;
  bool callNextFirst = false;
};

template <int Name>
OSStatus logAndPass(EventHandlerCallRef callRef, EventRef event, void* userData) {
  auto* log = static_cast<ChainLog*>(userData);
  static const char* const names[] = {"control", "window", "application"};
  log->calls.push_back(names[Name]);
  if (Name == 0 && log->callNextFirst) CallNextEventHandler(callRef, event);
  return eventNotHandledErr;
}

constexpr EventTypeSpec kProcess{kEventClassCommand, kEventCommandProcess};

TEST_F(Contract, CommandsRunFromControlToWindowToApplication) {
  WindowRef window = OpenTestWindow();
  ControlRef check = Item(window, 3);
  ChainLog log;
  EventHandlerRef handlers[3];
  InstallEventHandler(GetControlEventTarget(check), logAndPass<0>, 1, &kProcess, &log, &handlers[0]);
  InstallEventHandler(GetWindowEventTarget(window), logAndPass<1>, 1, &kProcess, &log, &handlers[1]);
  InstallEventHandler(GetApplicationEventTarget(), logAndPass<2>, 1, &kProcess, &log, &handlers[2]);
  HIViewSimulateClick(check, kControlCheckBoxPart, 0, nullptr);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"control", "window", "application"}));
  // A handler that runs the rest itself and then declines does not make the
  // rest run a second time.
  log.calls.clear();
  log.callNextFirst = true;
  HIViewSimulateClick(check, kControlCheckBoxPart, 0, nullptr);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"control", "window", "application"}));
  EXPECT_EQ(GetControlValue(check), 0) << "two clicks toggle the box twice";
  RemoveEventHandler(handlers[2]);  // the application outlives the window
}

OSStatus answerWith(EventHandlerCallRef, EventRef, void* answer) { return *static_cast<OSStatus*>(answer); }

// A registration holds its icon until the toolkit's reset, which gives up
// every one: no icon the dialog registered reaches the next run.
TEST_F(Contract, TheResetGivesUpEveryIconRegistration) {
  UseBuiltBundle();
  IconRef icon = nullptr;
  std::string path = BundleIconPath(CFBundleGetMainPluginBundle(), "psd");
  ASSERT_EQ(RegisterIconRefFromPath(FourCC("Test"), FourCC("Rset"), path.c_str(), &icon), noErr) << path;
  ReleaseIconRef(icon);
  EXPECT_EQ(LiveIconCount(), 1) << "held by its registration";
  ToolboxReset();
  EXPECT_EQ(LiveIconCount(), 0);
  IconRef again = nullptr;
  EXPECT_EQ(GetIconRef(0, FourCC("Test"), FourCC("Rset"), &again), errIconNotFound);
}

TEST_F(Contract, NotHandledLetsTheStandardHandlingRun) {
  struct Case {
    OSStatus answer;
    SInt16 checkAfterClick;
  } cases[] = {{eventNotHandledErr, 1}, {noErr, 0}};
  for (const Case& c : cases) {
    UseScript("click 3");
    WindowRef window = OpenTestWindow();
    ShowWindow(window);
    OSStatus answer = c.answer;
    EventTypeSpec down{kEventClassMouse, kEventMouseDown};
    InstallEventHandler(GetWindowEventTarget(window), answerWith, 1, &down, &answer, nullptr);
    EXPECT_EQ(RunAppModalLoopForWindow(window), eventLoopQuitErr) << "the script ends the loop";
    EXPECT_EQ(GetControlValue(Item(window, 3)), c.checkAfterClick) << "answer " << c.answer;
    DisposeWindow(window);
  }
}

TEST_F(Contract, ValuesStayWithinMinimumAndMaximum) {
  WindowRef window = OpenTestWindow();
  ControlRef slider = Item(window, 4);
  struct Case {
    SInt32 set, expected;
  } cases[] = {{150, 100}, {-5, 0}, {37, 37}, {100, 100}};
  for (const Case& c : cases) {
    SetControl32BitValue(slider, c.set);
    EXPECT_EQ(GetControl32BitValue(slider), c.expected) << "set " << c.set;
  }
  SetControl32BitValue(slider, 90);
  SetControl32BitMaximum(slider, 40);
  EXPECT_EQ(GetControl32BitValue(slider), 40) << "a lower maximum pulls the value in";
  SetControl32BitMinimum(slider, 45);
  EXPECT_EQ(GetControl32BitValue(slider), 45);
  SetControlValue(Item(window, 3), 7);
  EXPECT_EQ(GetControlValue(Item(window, 3)), 1) << "a check box holds 0 or 1";
  DisposeWindow(window);
}

struct DisposeLog {
  WindowRef window;
  int windowsInside = -1;
  WindowClass classInside = 0;
};

OSStatus disposeOwnWindow(EventHandlerCallRef, EventRef, void* userData) {
  auto* log = static_cast<DisposeLog*>(userData);
  DisposeWindow(log->window);
  log->windowsInside = ToolboxLiveCounts().windows;
  ControlRef root = nullptr;
  GetRootControl(log->window, &root);
  log->classInside = root ? 1 : 0;
  return noErr;
}

TEST_F(Contract, AWindowDisposedInItsHandlerGoesWhenTheDispatchReturns) {
  WindowRef window = OpenTestWindow();
  DisposeLog log{window};
  InstallEventHandler(GetWindowEventTarget(window), disposeOwnWindow, 1, &kProcess, &log, nullptr);
  HIViewSimulateClick(Item(window, 1), kControlButtonPart, 0, nullptr);
  EXPECT_EQ(log.windowsInside, 1) << "still there while its handler runs";
  EXPECT_EQ(ToolboxLiveCounts().windows, 0) << "gone once the dispatch returned";
  EXPECT_FALSE(IsValidWindowPtr(window));
}

struct TimerLog {
  std::vector<size_t> depths;  // modal loops running at each fire
  int loops = 0;
  WindowRef window;
};

void countFire(EventLoopTimerRef, void* userData) {
  auto* log = static_cast<TimerLog*>(userData);
  log->depths.push_back(log->loops);
}

OSStatus nestedLoopOnCheck(EventHandlerCallRef, EventRef event, void* userData) {
  auto* log = static_cast<TimerLog*>(userData);
  HICommandExtended command{};
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
  if (command.commandID == FourCC("ok  ")) return QuitAppModalLoopForWindow(log->window);
  if (command.commandID != FourCC("   3")) return eventNotHandledErr;
  log->loops = 2;
  RunAppModalLoopForWindow(log->window);
  log->loops = 1;
  return noErr;
}

TEST_F(Contract, TimersFireInsideNestedLoopsAndTracking) {
  // Outer loop; the check box's command runs a nested loop for 0.55 s; a
  // press on the slider is tracked for 0.22 s; Return ends each loop.
  UseScript("click 3\nwait 0.55\nkey return\npress 20 50\nwait 0.22\nrelease 20 50\nkey return\n");
  WindowRef window = OpenTestWindow();
  ShowWindow(window);
  TimerLog log{{}, 1, window};
  EventLoopTimerRef timer = nullptr;
  ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0.1, 0.1, countFire, &log, &timer), noErr);
  InstallEventHandler(GetWindowEventTarget(window), nestedLoopOnCheck, 1, &kProcess, &log, nullptr);
  EXPECT_EQ(RunAppModalLoopForWindow(window), noErr);
  // 0.1 .. 0.5 inside the nested loop, 0.65 and 0.75 while the slider is tracked.
  EXPECT_EQ(log.depths, (std::vector<size_t>{2, 2, 2, 2, 2, 1, 1}));
  EXPECT_EQ(RemoveEventLoopTimer(timer), noErr);
  DisposeWindow(window);
}

TEST_F(Contract, ModalLoopEndsOnQuitForItsWindow) {
  UseScript("click 1\nclick 3");
  WindowRef window = OpenTestWindow();
  ShowWindow(window);
  CommandRecorder recorder;
  recorder.installOn(window);
  EXPECT_EQ(RunAppModalLoopForWindow(window), noErr);
  EXPECT_EQ(recorder.commands, std::vector<UInt32>{FourCC("ok  ")});
  EXPECT_EQ(RunAppModalLoopForWindow(window), eventLoopQuitErr) << "the rest of the script, then the end";
  EXPECT_EQ(GetControlValue(Item(window, 3)), 1);
  DisposeWindow(window);
}

void quitModalLoop(EventLoopTimerRef, void* window) { QuitAppModalLoopForWindow(static_cast<WindowRef>(window)); }

TEST_F(Contract, ATimerThatQuitsTheLoopEndsItWithoutWaitingForInput) {
  UseScript("wait 5\nclick 3");
  WindowRef window = OpenTestWindow();
  ShowWindow(window);
  EventLoopTimerRef timer = nullptr;
  InstallEventLoopTimer(GetMainEventLoop(), 1, 0, quitModalLoop, window, &timer);
  EXPECT_EQ(RunAppModalLoopForWindow(window), noErr) << "ended by the timer, not by the end of the input";
  EXPECT_EQ(GetControlValue(Item(window, 3)), 0) << "the click after the wait was not taken";
  RemoveEventLoopTimer(timer);
  DisposeWindow(window);
}

// Return and Escape press the default and cancel buttons; the edit box
// with the focus takes the rest. Control-A there selects its whole text,
// which the next character or deletion replaces; the letter alone types
// itself.
TEST_F(Contract, ReturnAndEscapePressTheButtonsAndTheFocusedBoxTakesTheRest) {
  struct Case {
    const char* script;
    UInt32 command;
    const char* text;
  } cases[] = {
      {"click 5\ntype 4a2\nkey return", FourCC("ok  "), "4a2"},
      {"click 5\nkey backspace\ntype 7\nkey escape", FourCC("not!"), "7"},
      {"key tab\ntype 9\nkey backspace\ntype 8\nkey enter", FourCC("ok  "), "8"},
      {"click 5\ntype 90\nkey a control\ntype 42\nkey return", FourCC("ok  "), "42"},
      {"click 5\ntype 90\nkey a control\nkey backspace\ntype 7\nkey return", FourCC("ok  "), "7"},
      {"click 5\ntype 90\nkey a\nkey return", FourCC("ok  "), "90a"},
  };
  for (const Case& c : cases) {
    UseScript(c.script);
    WindowRef window = OpenTestWindow();
    ShowWindow(window);
    CommandRecorder recorder;
    recorder.installOn(window);
    EXPECT_EQ(RunAppModalLoopForWindow(window), noErr) << c.script;
    EXPECT_EQ(recorder.commands.back(), c.command) << c.script;
    char text[64] = {};
    GetControlData(Item(window, 5), 0, FourCC("text"), sizeof text - 1, text, nullptr);
    EXPECT_STREQ(text, c.text) << c.script;
    DisposeWindow(window);
  }
}

// Four edit boxes in a row, the third inactive, and a check box that takes
// no focus: the focus ring is boxes 1, 2 and 4.
const char kRingNib[] = R"({"windows": {"ring": {
  "class": 4, "title": "Ring", "size": [300, 100], "position": [100, 100],
  "controls": [
    {"kind": "edit", "id": 1, "frame": [10, 10, 50, 22], "text": "1"},
    {"kind": "check", "id": 5, "title": "Check", "frame": [10, 40, 100, 20]},
    {"kind": "edit", "id": 2, "frame": [70, 10, 50, 22], "text": "2"},
    {"kind": "edit", "id": 3, "frame": [130, 10, 50, 22], "text": "3", "inactive": true},
    {"kind": "edit", "id": 4, "frame": [190, 10, 50, 22], "text": "4"}
  ]}}})";

// The focused box after every key, by its number (0: none).
OSStatus recordFocusAfterKey(EventHandlerCallRef callRef, EventRef event, void* focusLog) {
  OSStatus status = CallNextEventHandler(callRef, event);
  ControlRef focus = nullptr;
  ControlID id{0, 0};
  GetKeyboardFocus(ModalWindow(), &focus);
  if (focus) GetControlID(focus, &id);
  static_cast<std::vector<SInt32>*>(focusLog)->push_back(id.id);
  return status;
}

std::vector<SInt32> focusAfterKeys(const std::string& script) {
  std::string error;
  EXPECT_TRUE(ToolboxUseHeadlessScript(script, &error)) << error;
  WindowRef window = OpenTestWindow(kRingNib, "ring");
  ShowWindow(window);
  std::vector<SInt32> log;
  EventTypeSpec keys{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent};
  InstallEventHandler(GetWindowEventTarget(window), recordFocusAfterKey, 1, &keys, &log, nullptr);
  RunAppModalLoopForWindow(window);
  DisposeWindow(window);
  return log;
}

// Tab moves the focus forward along the ring, Shift-Tab backward: the order
// backward is the order forward reversed, both wrapping at the ends; from no
// focus, Tab starts at the first box and Shift-Tab at the last.
TEST_F(Contract, ShiftTabMovesTheFocusBackAlongTheRingTabForward) {
  std::vector<SInt32> forward = focusAfterKeys("key tab\nkey tab\nkey tab\nkey tab\n");
  std::vector<SInt32> backward = focusAfterKeys("key tab shift\nkey tab shift\nkey tab shift\nkey tab shift\n");
  EXPECT_EQ(forward, (std::vector<SInt32>{1, 2, 4, 1}));
  EXPECT_EQ(backward, (std::vector<SInt32>{4, 2, 1, 4}));
  EXPECT_EQ(std::vector<SInt32>(backward.rbegin() + 1, backward.rend()),
            std::vector<SInt32>(forward.begin(), forward.end() - 1))
      << "the ring backward is the ring forward reversed";
  EXPECT_EQ(focusAfterKeys("click 2\nkey tab shift\nkey tab\nkey tab\nkey tab shift\n"),
            (std::vector<SInt32>{1, 2, 4, 2}))
      << "Shift-Tab and Tab undo each other";
}

// Test windows stacked by their check boxes: a click on the check box of
// the front one opens the next in a modal loop of its own, up to three;
// each one's Cancel ends its loop and is logged by its title.
struct StackedWindow;
struct WindowStack {
  std::deque<StackedWindow> windows;
  std::vector<std::string> cancelled;
};
struct StackedWindow {
  WindowStack* stack;
  std::string title;
  WindowRef window;
};

OSStatus stackedWindowCommand(EventHandlerCallRef, EventRef event, void* data);

WindowRef openStacked(WindowStack* stack, const std::string& title) {
  std::string nib = kTestNib;
  nib.replace(nib.find("\"Test\""), 6, "\"" + title + "\"");
  WindowRef window = OpenTestWindow(nib.c_str());
  stack->windows.push_back(StackedWindow{stack, title, window});
  InstallEventHandler(GetWindowEventTarget(window), stackedWindowCommand, 1, &kProcess, &stack->windows.back(),
                      nullptr);
  ShowWindow(window);
  SelectWindow(window);
  return window;
}

OSStatus stackedWindowCommand(EventHandlerCallRef, EventRef event, void* data) {
  auto* stacked = static_cast<StackedWindow*>(data);
  HICommandExtended command{};
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
  if (command.commandID == FourCC("not!")) {
    stacked->stack->cancelled.push_back(stacked->title);
    QuitAppModalLoopForWindow(stacked->window);
    return noErr;
  }
  if (command.commandID != FourCC("   3") || stacked->stack->windows.size() >= 3) return eventNotHandledErr;
  WindowRef next = openStacked(stacked->stack, stacked->stack->windows.size() == 1 ? "Second" : "Third");
  RunAppModalLoopForWindow(next);
  DisposeWindow(next);
  return noErr;
}

// The desktop closes the bottom window of three stacked modal ones: the
// windows above it are closed first, from the top down, each as its own
// close would close it (its Cancel), and then the window itself.
TEST_F(Contract, TheDesktopsCloseOfAWindowUnderModalOnesClosesThemFromTheTopDown) {
  UseScript("click 3\nclick 3\nclose Test\n");
  WindowStack stack;
  WindowRef bottom = openStacked(&stack, "Test");
  EXPECT_EQ(RunAppModalLoopForWindow(bottom), noErr) << "ended by its Cancel, not by the end of the script";
  EXPECT_EQ(stack.cancelled, (std::vector<std::string>{"Third", "Second", "Test"}));
  DisposeWindow(bottom);
}

std::vector<SInt32> actionValues;
void recordAction(ControlRef control, ControlPartCode) { actionValues.push_back(GetControl32BitValue(control)); }

TEST_F(Contract, EverySliderChangeCallsTheActionProcedure) {
  // The track of slider 4 runs from x = 18 to 118 in the window (inset 8).
  UseScript("drag 68 50 118 50");
  WindowRef window = OpenTestWindow();
  ShowWindow(window);
  CommandRecorder recorder;
  recorder.installOn(window);
  actionValues.clear();
  SetControlAction(Item(window, 4), recordAction);
  RunAppModalLoopForWindow(window);
  // The moves reach 80.5, 93, 105.5 and 118, taken as whole pixels; the
  // press lands on 50 and changes nothing.
  EXPECT_EQ(actionValues, (std::vector<SInt32>{62, 75, 87, 100}));
  EXPECT_EQ(recorder.commands, std::vector<UInt32>{FourCC("   4")}) << "one command when the thumb is let go";
  SetControl32BitValue(Item(window, 4), 10);
  EXPECT_EQ(actionValues.size(), 4u) << "a value set by the program runs no action";
  DisposeWindow(window);
}

TEST_F(Contract, RadioGroupsAndPopUpsTakeClicks) {
  // Pop-up 9 at (170, 70) opens its rows below it, 20 high from y = 92.
  UseScript("click 8\nclick 9\nclick 180 142");
  WindowRef window = OpenTestWindow();
  ShowWindow(window);
  CommandRecorder recorder;
  recorder.installOn(window);
  RunAppModalLoopForWindow(window);
  EXPECT_EQ(GetControlValue(Item(window, 7)), 0);
  EXPECT_EQ(GetControlValue(Item(window, 8)), 1);
  EXPECT_EQ(GetControlValue(Item(window, 6)), 2);
  EXPECT_EQ(GetControlValue(Item(window, 9)), 3);
  EXPECT_EQ(recorder.commands, std::vector<UInt32>{FourCC("   9")});
  DisposeWindow(window);
}

TEST_F(Contract, DataAndPropertiesKeepTheirSizes) {
  WindowRef window = OpenTestWindow();
  ControlRef ok = Item(window, 1);
  size_t size = 0;
  EXPECT_EQ(GetControlDataSize(ok, 0, FourCC("cont"), &size), noErr);
  EXPECT_EQ(size, sizeof(ControlButtonContentInfo));
  ControlButtonContentInfo content{};
  EXPECT_EQ(SetControlData(ok, 0, FourCC("cont"), 6, &content), errDataSizeMismatch);
  EXPECT_EQ(GetControlData(ok, 0, FourCC("cont"), 6, &content, &size), errDataSizeMismatch);
  EXPECT_EQ(GetControlData(ok, 0, FourCC("zzzz"), 4, &content, &size), errDataNotSupported);
  // A pointer kept as a property comes back whole.
  void* pointer = reinterpret_cast<void*>(uintptr_t(0x123456789ABCDEF0ull));
  ASSERT_EQ(SetControlProperty(ok, FourCC("Mrdv"), FourCC("GLOB"), sizeof pointer, &pointer), noErr);
  void* back = nullptr;
  EXPECT_EQ(GetControlProperty(ok, FourCC("Mrdv"), FourCC("GLOB"), sizeof back, &size, &back), noErr);
  EXPECT_EQ(back, pointer);
  uint32_t cut = 0;
  EXPECT_EQ(GetControlProperty(ok, FourCC("Mrdv"), FourCC("GLOB"), sizeof cut, &size, &cut), errDataSizeMismatch);
  EXPECT_EQ(size, sizeof pointer);
  EXPECT_EQ(GetControlProperty(ok, FourCC("Mrdv"), FourCC("Zuzr"), sizeof back, &size, &back),
            controlPropertyNotFoundErr);
  DisposeWindow(window);
}

struct TrackLog {
  bool stillDown = false, moved = false, stillDownAfter = true;
  Point local{}, global{};
  MouseTrackingResult last = 0;
};

OSStatus trackPress(EventHandlerCallRef, EventRef event, void* userData) {
  auto* log = static_cast<TrackLog*>(userData);
  WindowRef window = nullptr;
  GetEventParameter(event, kEventParamWindowRef, typeWindowRef, nullptr, sizeof window, nullptr, &window);
  log->stillDown = StillDown();
  log->moved = WaitMouseMoved(Point{150, 150});
  GetGlobalMouse(&log->global);
  Point ignored;
  TrackMouseLocation(kTrackMouseGlobal, &ignored, &log->last);
  log->stillDownAfter = StillDown();
  QuitAppModalLoopForWindow(window);
  return noErr;
}

TEST_F(Contract, MouseTrackingReadsTheInputStream) {
  // Window at (100, 100): the press is at global (150, 150).
  UseScript("press 50 50\nmove 51 50\nmove 60 52\nrelease 60 52");
  WindowRef window = OpenTestWindow();
  ShowWindow(window);
  TrackLog log;
  EventTypeSpec down{kEventClassMouse, kEventMouseDown};
  InstallEventHandler(GetWindowEventTarget(window), trackPress, 1, &down, &log, nullptr);
  RunAppModalLoopForWindow(window);
  EXPECT_TRUE(log.stillDown);
  EXPECT_TRUE(log.moved) << "10 pixels is past the drag threshold; 1 pixel was not";
  EXPECT_EQ(log.global.h, 160);
  EXPECT_EQ(log.global.v, 152);
  EXPECT_EQ(log.last, kMouseTrackingMouseUp);
  EXPECT_FALSE(log.stillDownAfter);
  DisposeWindow(window);
}

TEST_F(Contract, TheSheetOrModalWindowIsTheActiveWindow) {
  const char* nib = R"({"windows": {"main": {"class": 4, "size": [400, 300]},
                                    "sheet": {"class": 11, "size": [200, 100]},
                                    "other": {"class": 4, "size": [100, 100]}}})";
  WindowRef main = OpenTestWindow(nib, "main");
  WindowRef sheet = OpenTestWindow(nib, "sheet");
  WindowRef other = OpenTestWindow(nib, "other");
  ShowWindow(main);
  EXPECT_EQ(ActiveNonFloatingWindow(), main);
  EXPECT_EQ(ShowSheetWindow(sheet, main), noErr);
  EXPECT_EQ(ActiveNonFloatingWindow(), sheet);
  EXPECT_EQ(HideSheetWindow(sheet), noErr);
  EXPECT_EQ(ActiveNonFloatingWindow(), main);
  ShowWindow(other);
  SelectWindow(other);
  BeginAppModalStateForWindow(main);
  EXPECT_EQ(ActiveNonFloatingWindow(), main) << "a modal window stays active in front of others";
  EndAppModalStateForWindow(main);
  EXPECT_EQ(ActiveNonFloatingWindow(), other);
  WindowClass windowClass = 0;
  GetWindowClass(sheet, &windowClass);
  EXPECT_EQ(windowClass, kSheetWindowClass);
  for (WindowRef w : {main, sheet, other}) DisposeWindow(w);
}

}  // namespace
