// The toolkit's side of behaving as desktop applications do, headless: a
// quit request closes each modal window as its close box would, innermost
// first; a press beside a modal window brings it forward; views follow the sides of their window they are bound to, within
// the window's minimum size; an edit box keeps its text and caret inside
// itself; the PSD button's label sits inside the button like the others'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cf/CFBundle.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/FileChooser.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/WindowDrawing.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

class DesktopToolkit : public ToolboxTest {};

struct QuitRun {
  WindowRef window;
  ChooserAnswer answer;
  bool chooserRan = false;
};

// A file chooser over the window, run from a timer as a command would.
void openChooser(EventLoopTimerRef, void* userData) {
  auto* run = static_cast<QuitRun*>(userData);
  ChooserRequest request;
  request.parent = run->window;
  run->answer = RunFileChooser(request);
  run->chooserRan = true;
}

void requestQuit(EventLoopTimerRef, void*) { ToolboxRequestQuit(); }

TEST_F(DesktopToolkit, AQuitRequestCancelsTheChooserThenTheWindowUnderIt) {
  UseScript("wait 5\nclick 3\n");
  WindowRef window = OpenTestWindow();
  ShowWindow(window);
  CommandRecorder recorder;
  recorder.installOn(window);
  QuitRun run{window, {}};
  EventLoopTimerRef chooser = nullptr, quit = nullptr;
  InstallEventLoopTimer(GetMainEventLoop(), 0.1, 0, openChooser, &run, &chooser);
  InstallEventLoopTimer(GetMainEventLoop(), 0.2, 0, requestQuit, nullptr, &quit);
  EXPECT_EQ(RunAppModalLoopForWindow(window), noErr) << "ended by its Cancel button";
  EXPECT_TRUE(ToolboxQuitRequested());
  EXPECT_TRUE(run.chooserRan);
  EXPECT_FALSE(run.answer.chosen) << "the chooser was cancelled";
  EXPECT_EQ(recorder.commands, std::vector<UInt32>{FourCC("not!")});
  EXPECT_EQ(GetControlValue(Item(window, 3)), 0) << "no input was taken after the quit";
  RemoveEventLoopTimer(chooser);
  RemoveEventLoopTimer(quit);
  DisposeWindow(window);
}

// A window that has no button to close it still ends its loop, as ended
// input ends it.
TEST_F(DesktopToolkit, AQuitRequestEndsTheLoopOfAWindowWithoutButtons) {
  UseScript("wait 5\nclick 3\n");
  WindowRef window = OpenTestWindow(R"({"windows": {"bare": {"class": 4, "title": "Bare", "size": [200, 100],
    "controls": [{"kind": "check", "id": 3, "title": "Check", "frame": [10, 10, 100, 20], "command": 3}]}}})",
                                    "bare");
  ShowWindow(window);
  EventLoopTimerRef quit = nullptr;
  InstallEventLoopTimer(GetMainEventLoop(), 0.2, 0, requestQuit, nullptr, &quit);
  EXPECT_EQ(RunAppModalLoopForWindow(window), eventLoopQuitErr);
  EXPECT_EQ(GetControlValue(Item(window, 3)), 0) << "no input was taken after the quit";
  RemoveEventLoopTimer(quit);
  DisposeWindow(window);
}

// A press on the main window while a modal window is up goes nowhere and
// brings the modal window to the front.
TEST_F(DesktopToolkit, APressBesideTheModalWindowBringsItToTheFront) {
  UseScript("click -300 15\n");  // on the check box of the window at (100, 100)
  WindowRef main = OpenTestWindow();
  WindowRef modal = OpenTestWindow(R"({"windows": {"modal": {"class": 4, "title": "Modal", "size": [200, 100],
    "position": [500, 100], "controls": []}}})",
                                   "modal");
  ShowWindow(main);
  ShowWindow(modal);
  SelectWindow(main);
  ASSERT_EQ(FrontWindow(), main);
  EXPECT_EQ(RunAppModalLoopForWindow(modal), eventLoopQuitErr);
  EXPECT_EQ(FrontWindow(), modal);
  EXPECT_EQ(GetControlValue(Item(main, 3)), 0) << "the press did not reach the main window";
  DisposeWindow(modal);
  DisposeWindow(main);
}

constexpr char kBoundNib[] = R"({"windows": {"bound": {
  "class": 4, "title": "Bound", "size": [300, 200], "resizable": true, "minimum": [250, 150],
  "controls": [
    {"kind": "static", "id": 1, "frame": [10, 10, 50, 20], "text": "stays"},
    {"kind": "static", "id": 2, "frame": [10, 40, 50, 20], "bind": ["right"], "text": "moves right"},
    {"kind": "static", "id": 3, "frame": [10, 70, 50, 20], "bind": ["left", "right"], "text": "wider"},
    {"kind": "static", "id": 4, "frame": [70, 10, 50, 20], "bind": ["left", "bottom"], "text": "moves down"},
    {"kind": "static", "id": 5, "frame": [70, 40, 50, 20], "bind": ["right", "bottom"], "text": "moves both"},
    {"kind": "group", "id": 6, "frame": [130, 10, 100, 100], "bind": ["left", "top", "right", "bottom"], "children": [
      {"kind": "static", "id": 7, "frame": [10, 10, 30, 20], "bind": ["right", "bottom"], "text": "inner"}]}
  ]}}})";

HIRect frameOf(WindowRef window, int item) {
  HIRect frame{};
  HIViewGetFrame(Item(window, item), &frame);
  return frame;
}

TEST_F(DesktopToolkit, ViewsFollowTheSidesTheyAreBoundTo) {
  WindowRef window = OpenTestWindow(kBoundNib, "bound");
  Rect bigger{0, 0, 250, 400};  // 100 wider, 50 taller
  ASSERT_EQ(SetWindowBounds(window, kWindowContentRgn, &bigger), noErr);
  struct Case {
    int item;
    HIRect frame;
  } cases[] = {
      {1, {{10, 10}, {50, 20}}},  {2, {{110, 40}, {50, 20}}}, {3, {{10, 70}, {150, 20}}},
      {4, {{70, 60}, {50, 20}}},  {5, {{170, 90}, {50, 20}}}, {6, {{130, 10}, {200, 150}}},
      {7, {{110, 60}, {30, 20}}},  // in the group, which grew by as much
  };
  for (const Case& c : cases) {
    HIRect frame = frameOf(window, c.item);
    EXPECT_EQ(frame.origin.x, c.frame.origin.x) << "item " << c.item;
    EXPECT_EQ(frame.origin.y, c.frame.origin.y) << "item " << c.item;
    EXPECT_EQ(frame.size.width, c.frame.size.width) << "item " << c.item;
    EXPECT_EQ(frame.size.height, c.frame.size.height) << "item " << c.item;
  }
  // Below the minimum the window is held to it, and the views go back to
  // where the nib's minimum puts them.
  Rect tiny{0, 0, 10, 10};
  ASSERT_EQ(SetWindowBounds(window, kWindowContentRgn, &tiny), noErr);
  GetWindowBounds(window, kWindowContentRgn, &tiny);
  EXPECT_EQ(tiny.right - tiny.left, 250);
  EXPECT_EQ(tiny.bottom - tiny.top, 150);
  EXPECT_EQ(frameOf(window, 2).origin.x, 10 - 50);
  EXPECT_EQ(frameOf(window, 3).size.width, 0);
  DisposeWindow(window);
}

TEST_F(DesktopToolkit, ANibWithAnUnknownSideIsDamaged) {
  IBNibRef nib = nullptr;
  ASSERT_EQ(CreateNibReferenceFromText(R"({"windows": {"w": {"class": 4, "size": [10, 10], "controls": [
    {"kind": "static", "frame": [0, 0, 5, 5], "bind": ["middle"]}]}}})",
                                       &nib),
            noErr);
  WindowRef window = nullptr;
  EXPECT_EQ(CreateWindowFromNib(nib, CFSTR("w"), &window), errIBNibDamaged);
  DisposeNibReference(nib);
}

// The canvas's pixel at (x, y): the sum of its three colour bytes.
int brightness(const uint8_t* pixels, int rowBytes, int x, int y) {
  const uint8_t* p = pixels + y * rowBytes + x * 4;
  return p[0] + p[1] + p[2];
}

// Whether a column of the canvas has a dark pixel between two rows.
bool darkInColumn(const uint8_t* pixels, int rowBytes, int x, int top, int bottom) {
  for (int y = top; y < bottom; ++y)
    if (brightness(pixels, rowBytes, x, y) < 200) return true;
  return false;
}

// A number box 38 pixels wide with more digits than fit, focused: the text
// and the caret stay inside the box, and the caret, at the text's end,
// stays in view at the box's right; the label beside it is left alone.
TEST_F(DesktopToolkit, ANarrowEditBoxKeepsItsTextAndCaretInside) {
  WindowRef window = OpenTestWindow(R"({"windows": {"box": {"class": 4, "title": "Box", "size": [200, 60],
    "controls": [{"kind": "edit", "id": 1, "frame": [20, 20, 38, 22], "text": "1234567890123", "command": 1}]}}})",
                                    "box");
  ASSERT_EQ(SetKeyboardFocus(window, Item(window, 1), kControlFocusNextPart), noErr);
  int width = 0, height = 0, rowBytes = 0;
  const uint8_t* pixels = WindowCanvasPixels(window, &width, &height, &rowBytes);
  ASSERT_NE(pixels, nullptr);
  // The focus ring may reach 3 pixels beyond the box; nothing dark beyond.
  for (int x = 20 + 38 + 3; x < width; ++x)
    EXPECT_FALSE(darkInColumn(pixels, rowBytes, x, 16, 46)) << "something drawn right of the box at x = " << x;
  bool caretNearTheRight = false;
  for (int x = 20 + 38 - 8; x < 20 + 38 - 2; ++x)
    caretNearTheRight = caretNearTheRight || darkInColumn(pixels, rowBytes, x, 26, 36);
  EXPECT_TRUE(caretNearTheRight) << "the text's end and the caret show at the box's right";
  DisposeWindow(window);
}

// The main window's button row: each of the nine buttons shows its label in
// its lower part, the PSD drag button too, and nothing is drawn under the
// row.
TEST_F(DesktopToolkit, EveryButtonOfTheRowHasItsLabelInside) {
  setenv("KESMARA_BUNDLE_DIR", BundleFolderOfModule(KESMARA_PLUGIN_MODULE).c_str(), 1);
  IBNibRef nib = nullptr;
  ASSERT_EQ(CreateNibReferenceWithCFBundle(CFBundleGetMainPluginBundle(), CFSTR("kesma"), &nib), noErr);
  WindowRef window = nullptr;
  ASSERT_EQ(CreateWindowFromNib(nib, CFSTR("xparams"), &window), noErr);
  DisposeNibReference(nib);
  int width = 0, height = 0, rowBytes = 0;
  const uint8_t* pixels = WindowCanvasPixels(window, &width, &height, &rowBytes);
  ASSERT_NE(pixels, nullptr);
  for (int item : {27, 72, 75, 74, 35, 26, 71, 118, 17}) {
    HIRect frame = frameOf(window, item);
    int left = int(frame.origin.x), top = int(frame.origin.y), right = left + int(frame.size.width);
    int bottom = top + int(frame.size.height);
    bool label = false;
    for (int x = left + 8; x < right - 8; ++x) label = label || darkInColumn(pixels, rowBytes, x, bottom - 16, bottom - 4);
    EXPECT_TRUE(label) << "no label in the lower part of item " << item;
    bool below = false;
    for (int x = left; x < right; ++x) below = below || darkInColumn(pixels, rowBytes, x, bottom + 1, bottom + 7);
    EXPECT_FALSE(below) << "something drawn under item " << item;
  }
  DisposeWindow(window);
}

}  // namespace
