// Test support for the custom controls: a window holding a ball, an angle
// dial, two swatches, a drag button and a ball of the smallest size, with
// the four control classes registered while it is up, and a headless
// script driving it.
#pragma once

#include <string>

#include "dialog/controls/AngleControl.h"
#include "dialog/controls/BallControl.h"
#include "dialog/controls/ColorSwatch.h"
#include "dialog/controls/ControlClasses.h"
#include "dialog/controls/DragButton.h"
#include "tests/support/ToolboxTestSupport.h"

// Window "controls", 560 x 360 at (100, 100). Items (each sends its
// numeric command):
//   1 ball 256 x 256 at (10, 10): tracking centre (126, 121), scale 251/128
//   2 angle dial 256 x 256 at (290, 10), the same geometry
//   3 swatch 50 x 28 at (10, 290), red; 4 swatch at (80, 290), blue
//   5 drag button 58 x 56 at (150, 280)
//   6 ball 20 x 20 at (230, 290), the smallest size a control takes
extern const char kControlsNib[];
constexpr RGBColor kSwatchRed{65535, 0, 0};
constexpr RGBColor kSwatchBlue{0, 0, 65535};

class ControlsTest : public ToolboxTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs the script on the window (opened first when needed) until its
  // input ends.
  void Run(const std::string& script);
  WindowRef Window();
  ControlRef Control(int item) { return Item(Window(), item); }
  // A point of an item in window coordinates.
  static std::string At(int item, int x, int y);

  CommandRecorder commands_;

 private:
  ControlClasses classes_{};
  WindowRef window_ = nullptr;
};

bool SameColor(const RGBColor& a, const RGBColor& b);
