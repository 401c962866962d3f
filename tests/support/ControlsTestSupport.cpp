/*
 * Opens a test window of custom controls from an inline nib and drives it with a headless script.
 * SetUp registers the control classes that the nib's views name. The window itself is built on
 * first use by Window(), so Run and Control can each be the first to ask for it. Points for a
 * script come from At, whose table repeats the nib's frames and has to change with them.
 */
#include "tests/support/ControlsTestSupport.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/BuiltBundle.h"

// The sXYZ triples are unit vectors: 0.6² + 0.6² + 0.52915² and 0.5² + 0.5² + 0.70710678² both
// come to 1.
const char kControlsNib[] = R"({"windows": {"controls": {
  "class": 4, "title": "Controls", "size": [560, 360], "position": [100, 100],
  "controls": [
    {"kind": "view", "id": 1, "command": 1, "class": "com.mordavine.ballcontrol", "frame": [10, 10, 256, 256],
     "params": [{"name": "sXYZ", "type": "XYZt", "doubles": [-0.6, -0.6, 0.52915]}]},
    {"kind": "view", "id": 2, "command": 2, "class": "com.mordavine.anglecontrol", "frame": [290, 10, 256, 256],
     "params": [{"name": "sXYZ", "type": "XYZt", "doubles": [0.5, 0.5, 0.70710678]}]},
    {"kind": "view", "id": 3, "command": 3, "class": "com.mordavine.colorswatch", "frame": [10, 290, 50, 28],
     "params": [{"name": "sClr", "type": "cRGB", "uint16s": [65535, 0, 0]}]},
    {"kind": "view", "id": 4, "command": 4, "class": "com.mordavine.colorswatch", "frame": [80, 290, 50, 28],
     "params": [{"name": "sClr", "type": "cRGB", "uint16s": [0, 0, 65535]}]},
    {"kind": "view", "id": 5, "command": 5, "class": "com.mordavine.dragbutton", "frame": [150, 280, 58, 56]},
    {"kind": "view", "id": 6, "command": 6, "class": "com.mordavine.ballcontrol", "frame": [230, 290, 20, 20]}
  ]}}})";

void ControlsTest::SetUp() {
  ToolboxTest::SetUp();
  UseBuiltBundle();
  ASSERT_EQ(RegisterControlClasses(&classes_), noErr);
}

void ControlsTest::TearDown() {
  // The window goes before its classes are unregistered, as its views are instances of them. The
  // live counts are read after both steps, so a leftover drag or class shows up here.
  if (window_) DisposeWindow(window_);
  UnregisterControlClasses(&classes_);
  EXPECT_EQ(ToolboxLiveCounts().drags, 0) << "every drag is disposed of";
  EXPECT_EQ(ToolboxLiveCounts().classes, 0);
  ForgetColorDrag();
  SetDragButtonDragProc(nullptr);
  ToolboxTest::TearDown();
}

WindowRef ControlsTest::Window() {
  if (!window_) {
    window_ = OpenTestWindow(kControlsNib, "controls");
    commands_.installOn(window_);
    ShowWindow(window_);
    SelectWindow(window_);
  }
  return window_;
}

void ControlsTest::Run(const std::string& script) {
  Window();
  UseScript(script);
  EXPECT_EQ(RunAppModalLoopForWindow(Window()), eventLoopQuitErr) << "the script runs to its end";
}

// Index 0 is a filler, since items count from 1. At(3, 5, 5) adds the origin (10, 290) and gives
// "15 295".
std::string ControlsTest::At(int item, int x, int y) {
  static const int origins[][2] = {{0, 0}, {10, 10}, {290, 10}, {10, 290}, {80, 290}, {150, 280}, {230, 290}};
  return std::to_string(origins[item][0] + x) + " " + std::to_string(origins[item][1] + y);
}

bool SameColor(const RGBColor& a, const RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
