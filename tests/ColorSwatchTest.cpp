// The colour swatch and the drag button driven from a headless script:
// clicks open the picker or send the command, presses in the inner well
// that move start drags, 'colr' drags go from swatch to swatch, and drags
// that are not colours are refused, also when their reference comes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/ControlsTestSupport.h"

namespace {

// Plays scripted mouse and key input against two colour swatches and a drag button, then checks
// what it leaves behind: the colours, the commands sent and the drags started. Run plays a script
// straight away. Tests that build a drag by hand give the script to UseScript first, so that its
// moves and release are waiting when TrackDrag begins. Where a drag has to be seen from outside, a
// tracking handler records it in a DragLog. The answer GetColorFromDrag remembers outlives a
// single call, so two tests cover when it is used and when it must be forgotten.
RGBColor colorOf(ControlRef swatch) {
  RGBColor color{1, 2, 3};
  EXPECT_EQ(HIColorSwatchGetColor(swatch, &color), noErr);
  return color;
}

// The cast from HIObject gives an untyped pointer, so it is taken as TObject first and
// dynamic_cast then finds the swatch. A view of another class gives null, and callers use the
// result unchecked, so pass swatches only.
ColorSwatch* swatchObject(ControlRef view) {
  return dynamic_cast<ColorSwatch*>(
      static_cast<TObject*>(HIObjectDynamicCast(view, CFSTR("com.mordavine.colorswatch"))));
}

TEST_F(ControlsTest, AClickInTheWellOpensThePickerAndAnAnswerChangesTheColour) {
  Run("click " + At(3, 25, 14) + "\ncolor 1000 2000 3000\n");
  EXPECT_TRUE(SameColor(colorOf(Control(3)), RGBColor{1000, 2000, 3000}));
  EXPECT_EQ(commands_.commands, std::vector<UInt32>{FourCC("   3")});
  // The window left is the test's own; a picker still open would make the count 2.
  EXPECT_EQ(ToolboxLiveCounts().windows, 1) << "the picker is gone";
}

TEST_F(ControlsTest, CancellingThePickerKeepsTheColourAndSendsNothing) {
  Run("click " + At(3, 25, 14) + "\ncolor cancel\n");
  EXPECT_TRUE(SameColor(colorOf(Control(3)), kSwatchRed));
  EXPECT_TRUE(commands_.commands.empty());
}

// A command therefore means that the picker was confirmed, not that the colour differs. The click
// at 2, 2 is in the border, outside the well, and still opens the picker: the well matters for
// drags, not for clicks.
TEST_F(ControlsTest, ConfirmingThePickerWithTheSameColourStillSendsTheCommand) {
  // The picker is 360 x 212, centred on the 1280 x 1024 screen: its OK
  // button lies at (264, 172) in it, which the script reaches once the
  // picker is the active window.
  Run("click " + At(4, 2, 2) + "\nclick 300 184\n");
  EXPECT_TRUE(SameColor(colorOf(Control(4)), kSwatchBlue));
  EXPECT_EQ(commands_.commands, std::vector<UInt32>{FourCC("   4")});
}

TEST_F(ControlsTest, ThePickersFieldsAndSlidersChooseTheColour) {
  // In the picker: the saturation field (300, 76) emptied and set to 0
  // turns the red to white; the hue slider dragged to its far left keeps
  // hue 0. Then OK.
  std::filesystem::create_directories("control-states");
  Run("click " + At(3, 25, 14) + "\nclick 320 87\nkey backspace\nkey backspace\nkey backspace\ntype 0\n"
      "drag 230 51 100 51\nscreenshot control-states/picker.png\nclick 300 184\n");
  // At saturation 0 the three channels are equal whatever the hue, so full-brightness red comes
  // out as 65535 in each.
  EXPECT_TRUE(SameColor(colorOf(Control(3)), RGBColor{65535, 65535, 65535}));
  EXPECT_EQ(commands_.commands, std::vector<UInt32>{FourCC("   3")});
}

TEST_F(ControlsTest, TheSpaceKeyOnAFocusedSwatchOpensThePicker) {
  // The focus has to be set before the script runs, because a key goes to the focused control and
  // the script names none.
  ASSERT_EQ(SetKeyboardFocus(Window(), Control(4), kControlFamilyPart), noErr);
  Run("key space\ncolor 7 8 9\n");
  EXPECT_TRUE(SameColor(colorOf(Control(4)), RGBColor{7, 8, 9}));
}

TEST_F(ControlsTest, AColourSetByTheProgramSendsNothing) {
  ASSERT_EQ(HIColorSwatchSetColor(Control(3), RGBColor{1, 2, 3}), noErr);
  EXPECT_TRUE(SameColor(colorOf(Control(3)), RGBColor{1, 2, 3}));
  // Setting the colour marks the swatch for redrawing by itself, so the caller need not invalidate
  // it.
  EXPECT_TRUE(HIViewGetNeedsDisplay(Control(3)));
  EXPECT_TRUE(commands_.commands.empty());
}

TEST_F(ControlsTest, ASwatchToSwatchDropChangesOnlyTheTarget) {
  Run("drag " + At(3, 25, 14) + " " + At(4, 25, 14) + "\n");
  EXPECT_TRUE(SameColor(colorOf(Control(3)), kSwatchRed)) << "the source keeps its colour";
  EXPECT_TRUE(SameColor(colorOf(Control(4)), kSwatchRed)) << "the target takes it";
  EXPECT_EQ(commands_.commands, std::vector<UInt32>{FourCC("   4")}) << "only the target tells the window";
  EXPECT_FALSE(swatchObject(Control(4))->DragHighlight()) << "the ring goes with the drag";
}

// Counts what a window's drag tracking handler hears.
struct DragLog {
  int messages = 0;
  std::vector<DragRef> drags;
  // Holds the image of the drag that entered last, and stays empty while none has.
  DragImagePixels image{};
};

// Counts each message but stores the drag only on entry, so a drag that enters the window once
// adds one reference however far it moves. refCon is the DragLog handed to InstallTrackingHandler
// and must still exist while drags run.
OSErr logDrag(DragTrackingMessage message, WindowRef, void* refCon, DragRef drag) {
  auto* log = static_cast<DragLog*>(refCon);
  ++log->messages;
  if (message == kDragTrackingEnterWindow) {
    log->drags.push_back(drag);
    // Fetched while the drag is in progress; the stored references serve only to be counted and
    // compared afterwards.
    GetDragImagePixels(drag, &log->image);
  }
  return noErr;
}

TEST_F(ControlsTest, APressInTheSwatchBorderStartsNoDrag) {
  DragLog log;
  ASSERT_EQ(InstallTrackingHandler(logDrag, Window(), &log), noErr);
  // The press at 2, 2 misses the well, which begins 5 pixels in. The release is over the other
  // swatch, so a drag started by mistake would recolour it.
  Run("drag " + At(3, 2, 2) + " " + At(4, 25, 14) + "\n");
  EXPECT_EQ(log.messages, 0);
  EXPECT_TRUE(SameColor(colorOf(Control(4)), kSwatchBlue));
  EXPECT_TRUE(commands_.commands.empty()) << "released away from the swatch: no click either";
}

TEST_F(ControlsTest, TheDragImageIsTheColourInABlackFrame) {
  DragLog log;
  ASSERT_EQ(InstallTrackingHandler(logDrag, Window(), &log), noErr);
  Run("drag " + At(3, 25, 14) + " " + At(3, 25, 60) + "\n");
  ASSERT_EQ(log.image.width, 10);
  ASSERT_EQ(log.image.height, 10);
  EXPECT_EQ(log.image.pixels[0], 0xFF000000u) << "black frame";
  // Pixels are indexed as row times width plus column: 9 * 10 + 9 = 99 is the last corner, and 55
  // below lies well inside the frame.
  EXPECT_EQ(log.image.pixels[9 * 10 + 9], 0xFF000000u) << "black frame";
  EXPECT_EQ(log.image.pixels[5 * 10 + 5], 0xFFFF0000u) << "the swatch's red inside";
}

// Tracks a drag the test made over swatch 4 and drops it there.
OSErr dropOnSwatchFour(DragRef drag) {
  // Point takes the vertical coordinate first. The window's content starts at 100, 100 on the
  // screen and swatch 4 at 80, 290 in it, so the drag begins at v 404, h 205.
  EventRecord start{mouseDown, 0, 0, Point{100 + 290 + 14, 100 + 80 + 25}, 0};
  return TrackDrag(drag, &start, nullptr);
}

TEST_F(ControlsTest, AColourFlavourOfFourBytesIsRefused) {
  Window();
  UseScript("move " + At(4, 26, 14) + "\nrelease " + At(4, 26, 14) + "\n");
  DragRef drag = nullptr;
  ASSERT_EQ(NewDrag(&drag), noErr);
  // An RGBColor is three 16-bit channels, 6 bytes, so these 4 cannot fill one.
  const UInt8 shortColor[4] = {0xFF, 0xFF, 0, 0};
  ASSERT_EQ(AddDragItemFlavor(drag, 1, kColorFlavor, shortColor, sizeof shortColor, 0), noErr);
  // TrackDrag gives this result when the drop was not accepted.
  EXPECT_EQ(dropOnSwatchFour(drag), userCanceledErr);
  EXPECT_TRUE(SameColor(colorOf(Control(4)), kSwatchBlue));
  EXPECT_FALSE(swatchObject(Control(4))->DragHighlight()) << "no ring for an unusable drag";
  EXPECT_TRUE(commands_.commands.empty());
  DisposeDrag(drag);
}

// The first drag leaves the answer "no colour" for its reference. Were that answer kept after the
// drag ended, the colour drag with the same reference would be refused too.
TEST_F(ControlsTest, AFileDragThenAColourDragGivenTheSameReference) {
  DragLog log;
  ASSERT_EQ(InstallTrackingHandler(logDrag, Window(), &log), noErr);
  UseScript("move " + At(4, 26, 14) + "\nrelease " + At(4, 26, 14) + "\n");
  DragRef fileDrag = nullptr;
  ASSERT_EQ(NewDrag(&fileDrag), noErr);
  const UInt8 hfs[80] = {};
  ASSERT_EQ(AddDragItemFlavor(fileDrag, 1, FourCC("hfs "), hfs, sizeof hfs, 0), noErr);
  EXPECT_EQ(dropOnSwatchFour(fileDrag), userCanceledErr) << "a file is no colour";
  ASSERT_EQ(DisposeDrag(fileDrag), noErr);

  Run("drag " + At(3, 25, 14) + " " + At(4, 25, 14) + "\n");
  ASSERT_EQ(log.drags.size(), 2u);
  // Guards the premise: with two different references the remembered answer would never be put to
  // the test.
  EXPECT_EQ(log.drags[0], log.drags[1]) << "the colour drag was given the file drag's reference";
  EXPECT_TRUE(SameColor(colorOf(Control(4)), kSwatchRed)) << "and is read afresh, not answered from memory";
  EXPECT_EQ(commands_.commands, std::vector<UInt32>{FourCC("   4")});
}

TEST(ColorDragMemory, AskingTwiceAboutOneDragReadsItOnce) {
  DragRef drag = nullptr;
  ASSERT_EQ(NewDrag(&drag), noErr);
  RGBColor first{1, 2, 3}, second{4, 5, 6}, out{};
  AddDragItemFlavor(drag, 1, kColorFlavor, &first, sizeof first, 0);
  EXPECT_TRUE(GetColorFromDrag(drag, &out));
  EXPECT_TRUE(SameColor(out, first));
  // Changes the data without telling the memory, so the next answer shows which of the two was
  // used.
  SetDragItemFlavorData(drag, 1, kColorFlavor, &second, sizeof second, 0);
  EXPECT_TRUE(GetColorFromDrag(drag, &out));
  EXPECT_TRUE(SameColor(out, first)) << "the second answer comes from memory";
  ForgetColorDrag();
  EXPECT_TRUE(GetColorFromDrag(drag, &out));
  EXPECT_TRUE(SameColor(out, second)) << "once forgotten, the drag is read again";

  // A negative answer from memory leaves the colour untouched.
  DragRef other = nullptr;
  ASSERT_EQ(NewDrag(&other), noErr);
  RGBColor untouched{9, 9, 9};
  EXPECT_FALSE(GetColorFromDrag(other, &untouched));
  // The first call reads the drag and the second can answer from memory; neither may write to the
  // colour.
  EXPECT_FALSE(GetColorFromDrag(other, &untouched));
  EXPECT_TRUE(SameColor(untouched, RGBColor{9, 9, 9}));
  // The memory is not tied to a fixture, so it is cleared before the references are given back and
  // can be handed out again.
  ForgetColorDrag();
  DisposeDrag(drag);
  DisposeDrag(other);
}

// The drag proc has no parameter for user data, so the count lives outside the test and is reset
// for each case.
int dragsStarted = 0;
OSStatus countDrag(EventRef, ControlRef) {
  ++dragsStarted;
  return noErr;
}

struct ButtonCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  const char* why;
  std::string script;
  // The button's top left corner is 150, 280. A press at 179, 308 is its centre and can start a
  // drag; one at 152, 282 is 2 pixels in, within the border, and cannot.
  int drags;
  size_t commands;
};

class DragButtonPress : public ControlsTest, public ::testing::WithParamInterface<ButtonCase> {};

// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

TEST_P(DragButtonPress, ClicksSendTheCommandAndDragsNone) {
  dragsStarted = 0;
  SetDragButtonDragProc(countDrag);
  Run(GetParam().script);
  EXPECT_EQ(dragsStarted, GetParam().drags) << GetParam().why;
  EXPECT_EQ(commands_.commands.size(), GetParam().commands) << GetParam().why;
}

// The button is 58 x 56; its inner rectangle lies 5 pixels inside.
INSTANTIATE_TEST_SUITE_P(
    DragButton, DragButtonPress,
    ::testing::Values(
        ButtonCase{"Click", "a click without moving sends the command once", "click 179 308\n", 0, 1},
        ButtonCase{"Drag", "a press that moves starts one drag and sends nothing",
                   "drag 179 308 179 360\n", 1, 0},
        ButtonCase{"BorderDrag", "a press in the border is an ordinary button press, never a drag",
                   "drag 152 282 175 300\n", 0, 1},
        ButtonCase{"BorderDragAway", "released away from the button: nothing at all", "drag 152 282 100 200\n", 0,
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlsTest, NothingIsDroppedOnTheDragButton) {
  Window();
  UseScript("move 179 308\nrelease 179 308\n");
  DragRef drag = nullptr;
  ASSERT_EQ(NewDrag(&drag), noErr);
  // A complete, valid colour, so the refusal comes from the button and not from the data.
  RGBColor color{1, 1, 1};
  AddDragItemFlavor(drag, 1, kColorFlavor, &color, sizeof color, 0);
  // The button's centre, 179, 308 in the window, moved by 100 each way, vertical first.
  EventRecord start{mouseDown, 0, 0, Point{408, 279}, 0};
  EXPECT_EQ(TrackDrag(drag, &start, nullptr), userCanceledErr);
  DisposeDrag(drag);
}

}  // namespace
