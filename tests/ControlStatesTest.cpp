// Pictures of every custom control at rest, pressed, inactive and focused,
// written to control-states/ under the test's working folder to be looked
// at, with the differences each state must make checked on the pixels; and
// the 20 x 20 minimum every control reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/cf/CFBundle.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/WindowDrawing.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/ControlsTestSupport.h"

namespace {

// Puts six controls into each state in turn and compares their pixels with a picture taken at
// rest. Shoot saves the whole window for the eye and returns one block of pixels per entry of
// kFrames, in the same order, so blocks from two states can be compared by index. Each state is
// undone before the next, and a last picture must equal the first. Other tests send control events
// by hand to read sizes and part regions, and one builds the real dialog from its nib.
struct Frame {
  int item, x, y, w, h;
};
// Item numbers start at 1 and indexes at 0, so index 2 is item 3; the tests below rely on this
// order. The frames lie at least 14 pixels apart, so their 3-pixel margins do not overlap and one
// control's focus ring stays out of another's block.
const Frame kFrames[] = {{1, 10, 10, 256, 256}, {2, 290, 10, 256, 256}, {3, 10, 290, 50, 28},
                         {4, 80, 290, 50, 28},  {5, 150, 280, 58, 56},  {6, 230, 290, 20, 20}};

// The pixels of a control's frame, with a margin for focus rings.
std::vector<uint32_t> pixelsOf(WindowRef window, const Frame& f) {
  int width = 0, height = 0, rowBytes = 0;
  const uint8_t* canvas = WindowCanvasPixels(window, &width, &height, &rowBytes);
  std::vector<uint32_t> pixels;
  // There is no bounds check: a frame must lie at least 3 pixels inside the canvas. A 50 x 28
  // swatch gives 56 x 34 = 1904 pixels.
  for (int y = f.y - 3; y < f.y + f.h + 3; ++y)
    for (int x = f.x - 3; x < f.x + f.w + 3; ++x)
      pixels.push_back(reinterpret_cast<const uint32_t*>(canvas + size_t(y) * size_t(rowBytes))[x]);
  return pixels;
}

uint32_t pixelAt(WindowRef window, int x, int y) {
  int width = 0, height = 0, rowBytes = 0;
  const uint8_t* canvas = WindowCanvasPixels(window, &width, &height, &rowBytes);
  // rowBytes counts bytes, so the row is found before the cast and the column after it, in 4-byte
  // pixels. The value reads as alpha, red, green, blue: 0xFFFF0000 is opaque red.
  return reinterpret_cast<const uint32_t*>(canvas + size_t(y) * size_t(rowBytes))[x];
}

class ControlStates : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    std::filesystem::create_directories("control-states");
    // The drag button shows the icon the dialog gives it.
    IconRef icon = nullptr;
    std::string path = BundleIconPath(CFBundleGetMainPluginBundle(), "psd");
    ASSERT_EQ(RegisterIconRefFromPath(FourCC("MVPP"), FourCC("Pdct"), path.c_str(), &icon), noErr);
    ControlButtonContentInfo content{};
    content.contentType = kControlContentIconRef;
    content.u.iconRef = icon;
    // The content goes to the button as a property, so it must be filled in completely before this
    // call.
    SetControlProperty(Control(5), FourCC("Mrdv"), FourCC("BUTT"), sizeof content, &content);
    // The registration is taken back at once, so the next test's SetUp can register the same pair
    // again.
    UnregisterIconRef(FourCC("MVPP"), FourCC("Pdct"));
  }

  std::vector<std::vector<uint32_t>> Shoot(const std::string& name) {
    EXPECT_EQ(SaveWindowScreenshot(Window(), ("control-states/" + name + ".png").c_str()), noErr);
    std::vector<std::vector<uint32_t>> shots;
    for (const Frame& f : kFrames) shots.push_back(pixelsOf(Window(), f));
    return shots;
  }
};

TEST_F(ControlStates, EachStateShowsAsItShould) {
  auto rest = Shoot("rest");
  // The middle of swatch 3: 10 + 25 across and 290 + 14 down. Swatch 4 lies 70 further right.
  EXPECT_EQ(pixelAt(Window(), 35, 304), 0xFFFF0000u) << "the red swatch's well shows red";
  EXPECT_EQ(pixelAt(Window(), 105, 304), 0xFF0000FFu) << "the blue swatch's well shows blue";

  for (const Frame& f : kFrames) HiliteControl(Control(f.item), kControlFamilyPart);
  auto pressed = Shoot("pressed");
  for (const Frame& f : kFrames) HiliteControl(Control(f.item), kControlNoPart);
  // The bevels go in while pressed; the balls look the same while tracked.
  for (int i : {2, 3, 4}) EXPECT_NE(pressed[i], rest[i]) << "item " << kFrames[i].item << " pressed";
  // Indexes 0, 1 and 5 are the balls, items 1, 2 and 6.
  for (int i : {0, 1, 5}) EXPECT_EQ(pressed[i], rest[i]) << "item " << kFrames[i].item << " pressed";

  for (const Frame& f : kFrames) DeactivateControl(Control(f.item));
  auto inactive = Shoot("inactive");
  for (const Frame& f : kFrames) ActivateControl(Control(f.item));
  // Here every control must change, the balls included.
  for (size_t i = 0; i < inactive.size(); ++i) EXPECT_NE(inactive[i], rest[i]) << "item " << kFrames[i].item;
  EXPECT_EQ(pixelAt(Window(), 35, 304), 0xFFFF0000u) << "an inactive swatch still shows its colour";

  for (size_t i = 0; i < std::size(kFrames); ++i) {
    // Focus moves from one control to the next without being cleared, so only the block of the
    // control that has it is compared. The balls must accept the focus too, though they do not
    // show it.
    ASSERT_EQ(SetKeyboardFocus(Window(), Control(kFrames[i].item), kControlFamilyPart), noErr);
    auto focused = Shoot("focused-" + std::to_string(kFrames[i].item));
    // The buttons draw the focus adornment; the balls draw no focus.
    bool button = kFrames[i].item >= 3 && kFrames[i].item <= 5;
    // Checks both ways at once: items 3 to 5 must differ from rest, the others must not.
    EXPECT_EQ(focused[i] != rest[i], button) << "item " << kFrames[i].item << " focused";
  }
  ClearKeyboardFocus(Window());
  auto again = Shoot("rest-again");
  // Compares all six blocks, margins included, so a ring or bevel left behind by an earlier state
  // is caught.
  EXPECT_EQ(again, rest) << "every state goes back to rest";
}

TEST_F(ControlStates, EveryControlKeepsTwentyByTwentyAtLeast) {
  for (const Frame& f : kFrames) {
    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, kEventClassControl, kEventControlGetSizeConstraints, 0, 0, &event), noErr);
    EXPECT_EQ(SendEventToEventTarget(event, GetControlEventTarget(Control(f.item))), noErr);
    // Starts at 0 x 0, so a minimum that was never filled in cannot pass for 20 x 20.
    HISize minimum{};
    // The control answers by adding parameters to the event it was sent, so they are read from the
    // same event before it is released.
    EXPECT_EQ(GetEventParameter(event, kEventParamMinimumSize, typeHISize, nullptr, sizeof minimum, nullptr, &minimum),
              noErr);
    EXPECT_EQ(minimum.width, 20);
    EXPECT_EQ(minimum.height, 20);
    ReleaseEvent(event);
  }
}

// A Rect is top, left, bottom, right, counted from the control's own corner. A well lies 5 pixels
// inside: for the 50 x 28 swatch it ends at 28 - 5 = 23 and 50 - 5 = 45. A ball's well is its
// whole frame, and an unknown part must give an error.
TEST_F(ControlStates, PartRegionsOfTheFamily) {
  struct Case {
    int item;
    ControlPartCode part;
    Rect expected;
    OSStatus status;
  } cases[] = {
      {3, kControlFamilyPart, {0, 0, 28, 50}, noErr},       {3, kControlFamilyWellPart, {5, 5, 23, 45}, noErr},
      {5, kControlFamilyWellPart, {5, 5, 51, 53}, noErr},   {1, kControlFamilyWellPart, {0, 0, 256, 256}, noErr},
      {1, kControlStructureMetaPart, {0, 0, 256, 256}, noErr}, {3, 27, {}, errInvalidPartCode},
  };
  for (const Case& c : cases) {
    RgnHandle region = NewRgn();
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassControl, kEventControlGetPartRegion, 0, 0, &event);
    SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof c.part, &c.part);
    // Passes the handle itself, so the control fills the test's own region, which can be read
    // after the event.
    SetEventParameter(event, kEventParamControlRegion, typeQDRgnHandle, sizeof region, &region);
    EXPECT_EQ(SendEventToEventTarget(event, GetControlEventTarget(Control(c.item))), c.status);
    Rect bounds{};
    GetRegionBounds(region, &bounds);
    if (c.status == noErr) {
      EXPECT_EQ(bounds.top, c.expected.top);
      EXPECT_EQ(bounds.left, c.expected.left);
      EXPECT_EQ(bounds.bottom, c.expected.bottom);
      EXPECT_EQ(bounds.right, c.expected.right);
    }
    ReleaseEvent(event);
    DisposeRgn(region);
  }
}

TEST_F(ControlsTest, TheDialogsControlsComeFromItsNibWithTheirValues) {
  IBNibRef nib = nullptr;
  ASSERT_EQ(CreateNibReferenceWithCFBundle(CFBundleGetMainPluginBundle(), CFSTR("kesma"), &nib), noErr);
  WindowRef dialog = nullptr;
  ASSERT_EQ(CreateWindowFromNib(nib, CFSTR("xparams"), &dialog), noErr);
  // The nib is needed only to build the window and can go before the window is used.
  DisposeNibReference(nib);
  std::filesystem::create_directories("control-states");
  EXPECT_EQ(SaveWindowScreenshot(dialog, "control-states/xparams.png"), noErr);
  triplex light{};
  ASSERT_EQ(HIBallControlGetXYZ(Item(dialog, 112), &light), noErr) << "the light is a ball";
  // Compared exactly, so the ball has to keep the nib's numbers without rounding or rescaling
  // them.
  EXPECT_EQ(light.x, -0.68);
  EXPECT_EQ(light.z, 0.2723968);
  triplex axis{};
  ASSERT_EQ(HIBallControlGetXYZ(Item(dialog, 100), &axis), noErr) << "the axis is a ball";
  EXPECT_EQ(axis.y, -1);
  RGBColor color{};
  // A successful read is the proof that each of these items is a colour swatch.
  for (int item : {7, 8, 9, 14, 19, 20, 29}) EXPECT_EQ(HIColorSwatchGetColor(Item(dialog, item), &color), noErr) << item;
  HIColorSwatchGetColor(Item(dialog, 7), &color);
  EXPECT_TRUE(SameColor(color, RGBColor{15132, 17105, 40133}));
  ControlKind kind{};
  EXPECT_EQ(GetControlData(Item(dialog, 71), 0, kControlKindTag, sizeof kind, &kind, nullptr), noErr);
  EXPECT_EQ(kind.kind, FourCC("DrBu")) << "the layered-PSD button is a drag button";
  DisposeWindow(dialog);
}

}  // namespace
