// Test support for the windowing toolkit: a small nib with one control of
// each standard kind, a fixture that runs headless and checks that nothing
// is left alive afterwards, and a recorder of the commands a window hears.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/ToolboxTypes.h"

// Window "test", 300 x 200 at (100, 100): OK (item 1, 'ok  ', default),
// Cancel (2, 'not!', cancel), check box 3, slider 4 (0..100, 50), edit text 5
// ("12"), radio group 6 with radios 7 (on) and 8, pop-up 9 (one, two,
// three), static text 10, and view 11 of class "com.example.spy" (when that
// class is registered). Controls 3, 4, 5 and 9 send their numeric commands.
extern const char kTestNib[];

WindowRef OpenTestWindow(const char* nibText = kTestNib, const char* name = "test");
ControlRef Item(WindowRef window, int item);

// Records every command that reaches a window, and ends its modal loop on
// 'ok  ' and 'not!'.
struct CommandRecorder {
  std::vector<UInt32> commands;
  EventHandlerRef handler = nullptr;
  void installOn(WindowRef window);
};

class ToolboxTest : public ::testing::Test {
 protected:
  // Runs on a headless script (empty: no input).
  void UseScript(const std::string& script);
  void SetUp() override { UseScript(""); }
  void TearDown() override;
};
