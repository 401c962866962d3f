// The bundle's nib "kesma": its six windows open by name, every item the
// dialog addresses is there with its kind of control, command and place,
// and a picture of the main window shows something drawn at every item.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cf/CFBundle.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/WindowDrawing.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/Python.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

// Transcribed from the dialog's description of its items.
struct SliderPair {
  // Both numbers are item numbers in the "xparams" window. The text box is expected to show its
  // slider's value as plain decimal digits.
  int slider, text;
};
// The text item can't be computed from the slider item: 10 goes with 77 (67 further), but 37 goes
// with 86 (49 further). A slider added to the nib therefore needs its own entry here.
const SliderPair kSliderPairs[] = {{10, 77},  {11, 78},  {12, 79},  {13, 80},   {37, 86},   {39, 85},
                                   {43, 87},  {45, 88},  {47, 89},  {51, 83},   {55, 90},   {57, 91},
                                   {59, 92},  {61, 93},  {63, 94},  {65, 81},   {67, 82},   {69, 95},
                                   {98, 99},  {103, 104}, {107, 108}, {110, 111}, {114, 115}};
// These are checked for presence only, since no command or wording is compared for them.
const int kStaticTexts[] = {4,  15, 22, 23, 24, 36, 38, 40, 42, 44, 46, 49, 50, 53, 54,
                            56, 58, 60, 62, 64, 66, 68, 70, 76, 97, 102, 109, 113, 146};
const int kCheckBoxes[] = {21, 48, 52, 105};
const int kButtons[] = {17, 25, 26, 27, 32, 33, 34, 35, 72, 74, 75, 116, 118, 150};
constexpr int kLayerPopup = 73;
constexpr int kMemoryGroup = 120;
// The dots take consecutive item numbers, 121 to 145; 146 is already a static text. Code below
// relies on this run having no gaps.
constexpr int kFirstDot = 121;
constexpr int kDotCount = 25;

// Pairs an item with the view class the nib must build it from.
struct ClassedItem {
  int item;
  const char* classID;
};
const ClassedItem kClassedItems[] = {
    {18, "com.mordavine.proxy"},        {119, "com.mordavine.memorywell"},   {71, "com.mordavine.dragbutton"},
    {7, "com.mordavine.colorswatch"},   {8, "com.mordavine.colorswatch"},    {9, "com.mordavine.colorswatch"},
    {14, "com.mordavine.colorswatch"},  {19, "com.mordavine.colorswatch"},   {20, "com.mordavine.colorswatch"},
    {29, "com.mordavine.colorswatch"},  {100, "com.mordavine.ballcontrol"},  {112, "com.mordavine.ballcontrol"}};
// Every class listed here is registered before the window is opened, including two that no entry
// of kClassedItems uses. A class named in kClassedItems must appear here too, or its views would
// not carry the name that nameTheInstance stores.
const char* const kViewClasses[] = {"com.mordavine.proxy",       "com.mordavine.memorywell",
                                    "com.mordavine.dragbutton",  "com.mordavine.colorswatch",
                                    "com.mordavine.ballcontrol", "com.mordavine.anglecontrol",
                                    "com.mordavine.pyramidview"};

// The well and the 25 dots, {left, top} in the memory group.
const int kMemoryPlaces[26][2] = {{26, 11}, {8, 0},    {12, 12},  {12, 24},  {8, 37},   {4, 50},   {0, 63},
                                  {0, 76},  {4, 88},   {11, 99},  {19, 109}, {30, 117}, {42, 126}, {55, 132},
                                  {70, 136}, {85, 136}, {99, 132}, {112, 126}, {124, 117}, {133, 105}, {139, 92},
                                  {143, 77}, {143, 62}, {139, 48}, {133, 35},  {124, 23}};

const char* const kWindowNames[] = {"xparams", "aboutsheet", "about", "quickinfo", "progress", "cloud download"};

std::string bundleFolder() { return BundleFolderOfModule(KESMARA_PLUGIN_MODULE); }

// A class handler that makes every view of the class hold the class's name
// as its instance data, so that a view's class can be asked for.
OSStatus nameTheInstance(EventHandlerCallRef, EventRef event, void* className) {
  // The handler is also installed for the destruct event, which it declines here because the
  // instance data is a borrowed string pointer with nothing to free.
  if (GetEventKind(event) != kEventHIObjectConstruct) return eventNotHandledErr;
  // The parameter's value is the pointer itself, hence the address of className and the size of a
  // pointer rather than the length of the string.
  return SetEventParameter(event, kEventParamHIObjectInstance, typeVoidPtr, sizeof className, &className);
}

// Holds the open nib reference and the classes a test registers, so that TearDown can release both
// whichever way the test body ends.
class DialogNib : public ToolboxTest {
 protected:
  // The bundle folder goes into the environment before the main plug-in bundle is asked for. A
  // failed assertion here keeps the test body from running, so tests may take nib_ as opened.
  void SetUp() override {
    ToolboxTest::SetUp();
    setenv("KESMARA_BUNDLE_DIR", bundleFolder().c_str(), 1);
    ASSERT_EQ(CreateNibReferenceWithCFBundle(CFBundleGetMainPluginBundle(), CFSTR("kesma"), &nib_), noErr)
        << "no nib kesma in " << bundleFolder();
  }
  // Classes go last, after the base fixture's own teardown, because HIObjectUnregisterClass
  // refuses a class that still has instances. The expectation thus also catches views that were
  // left alive.
  void TearDown() override {
    DisposeNibReference(nib_);
    ToolboxTest::TearDown();
    for (HIObjectClassRef registered : classes_) EXPECT_EQ(HIObjectUnregisterClass(registered), noErr);
  }
  // A failure is recorded without ending the test, and null is returned, so callers that go on to
  // use the window assert on it first. Disposing of the window is up to the caller.
  WindowRef open(const char* name) {
    WindowRef window = nullptr;
    EXPECT_EQ(CreateWindowFromNib(nib_, CFSTR(name), &window), noErr) << name;
    return window;
  }
  // Must run before the window is opened, since the nib's views are constructed at that moment. A
  // failed assertion leaves only this helper, not the calling test.
  void registerViewClasses() {
    EventTypeSpec objectEvents[] = {{kEventClassHIObject, kEventHIObjectConstruct},
                                    {kEventClassHIObject, kEventHIObjectDestruct}};
    for (const char* classID : kViewClasses) {
      HIObjectClassRef registered = nullptr;
      // The 2 is the length of objectEvents and must change with it. The class name travels as the
      // handler's user data; it is a string literal, so it outlives every view.
      ASSERT_EQ(HIObjectRegisterSubclass(CFSTR(classID), CFSTR("com.apple.hiview"), 0, nameTheInstance, 2,
                                         objectEvents, const_cast<char*>(classID), &registered),
                noErr);
      // Reached only after a successful registration, so TearDown never unregisters a class that
      // was not registered.
      classes_.push_back(registered);
    }
  }

  IBNibRef nib_ = nullptr;
  std::vector<HIObjectClassRef> classes_;
};

// The status is ignored: if the call writes nothing, the result is 0.
UInt32 commandOf(ControlRef control) {
  UInt32 command = 0;
  GetControlCommandID(control, &command);
  return command;
}

std::string textOf(ControlRef control) {
  // Zero-filled, and at most 255 bytes are requested below, so the last byte stays a terminator
  // even for a longer text.
  char text[256] = {};
  size_t size = 0;
  GetControlData(control, 0, kControlEditTextTextTag, sizeof text - 1, text, &size);
  return text;
}

// A control's frame in its window's content coordinates.
HIRect frameInWindow(ControlRef control) {
  HIRect frame{};
  HIViewGetFrame(control, &frame);
  // HIViewGetFrame answers in the superview's coordinates, so the origin is converted from there;
  // a null destination stands for the window. The size needs no conversion.
  HIViewConvertPoint(&frame.origin, HIViewGetSuperview(control), nullptr);
  return frame;
}

// Shared edges count as inside: a control 10 wide at x = 0 fits a parent 10 wide.
bool inside(const HIRect& inner, const HIRect& outer) {
  return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
         inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width &&
         inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
}

// Strict comparisons, so rectangles that merely share an edge do not overlap: one spanning 0 to 10
// and one starting at 10 give 10 < 10, which is false.
bool overlap(const HIRect& a, const HIRect& b) {
  return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
         a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

// True for 121 to 145. The ring needs this exemption: dot 130 at (19, 109) and dot 131 at (30,
// 117) are 12 wide, so the first ends at x = 31, one pixel into the second.
bool isMemoryDot(int item) { return item >= kFirstDot && item < kFirstDot + kDotCount; }

// Every numbered control of a window (item numbers 0..199).
std::vector<ControlRef> numberedControls(WindowRef window) {
  std::vector<ControlRef> found;
  // Gaps in the numbering yield null and are skipped. The highest item named in the tables above
  // is 150; a control numbered 200 or more would go unnoticed by the tests that use this list.
  for (int item = 0; item < 200; ++item)
    if (ControlRef control = Item(window, item)) found.push_back(control);
  return found;
}

TEST_F(DialogNib, TheSixWindowsOpenByName) {
  for (const char* name : kWindowNames) {
    WindowRef window = open(name);
    ASSERT_NE(window, nullptr) << name;
    EXPECT_STREQ(GetWindowNibName(window), name);
    DisposeWindow(window);
  }
  WindowRef missing = nullptr;
  // An unknown name must give this specific error, not just any failure.
  EXPECT_EQ(CreateWindowFromNib(nib_, CFSTR("no such window"), &missing), errIBWindowNotFound);
  WindowClass sheetClass = 0;
  WindowRef sheet = open("aboutsheet");
  GetWindowClass(sheet, &sheetClass);
  EXPECT_EQ(sheetClass, kSheetWindowClass) << "the about box inside the dialog is a sheet";
}

TEST_F(DialogNib, TheMainWindowHoldsEveryItemWithItsCommand) {
  WindowRef window = open("xparams");
  ASSERT_NE(window, nullptr);
  for (const SliderPair& pair : kSliderPairs) {
    ControlRef slider = Item(window, pair.slider), text = Item(window, pair.text);
    // Fatal, because the checks that follow use both controls.
    ASSERT_TRUE(slider && text) << "pair " << pair.slider << "/" << pair.text;
    EXPECT_EQ(GetControl32BitMinimum(slider), 0) << pair.slider;
    EXPECT_EQ(GetControl32BitMaximum(slider), 100) << pair.slider;
    EXPECT_EQ(textOf(text), std::to_string(GetControl32BitValue(slider))) << "the box shows its slider's number";
    EXPECT_EQ(commandOf(slider), NumericCommandOfItem(pair.slider));
    EXPECT_EQ(commandOf(text), NumericCommandOfItem(pair.text));
  }
  for (int item : kCheckBoxes) EXPECT_EQ(commandOf(Item(window, item)), NumericCommandOfItem(item)) << item;
  for (int item : kButtons) EXPECT_EQ(commandOf(Item(window, item)), NumericCommandOfItem(item)) << item;
  for (int item : kStaticTexts) EXPECT_NE(Item(window, item), nullptr) << "static text " << item;
  EXPECT_EQ(GetControl32BitMaximum(Item(window, kLayerPopup)), 14) << "one menu item per output layer mode";
  EXPECT_EQ(commandOf(Item(window, kLayerPopup)), NumericCommandOfItem(kLayerPopup));
  // The two buttons are found through their window roles rather than item numbers, which checks
  // that the nib assigns those roles as well as the commands.
  ControlRef ok = nullptr, cancel = nullptr;
  GetWindowDefaultButton(window, &ok);
  GetWindowCancelButton(window, &cancel);
  EXPECT_EQ(commandOf(ok), FourCC("ok  "));
  EXPECT_EQ(commandOf(cancel), FourCC("not!"));
}

TEST_F(DialogNib, CustomViewsAreMadeOfTheirClasses) {
  // Without this step before open, the views would not be constructed through nameTheInstance.
  registerViewClasses();
  WindowRef window = open("xparams");
  ASSERT_NE(window, nullptr);
  for (const ClassedItem& classed : kClassedItems) {
    ControlRef view = Item(window, classed.item);
    ASSERT_NE(view, nullptr) << classed.item;
    // The cast yields the view's instance data for that class, which nameTheInstance set to the
    // class's name; a view of another class gives null.
    EXPECT_EQ(HIObjectDynamicCast(view, CFSTR(classed.classID)), classed.classID) << "item " << classed.item;
    EXPECT_EQ(commandOf(view), NumericCommandOfItem(classed.item));
  }
  // Destroys the custom views now, so that TearDown can unregister their classes.
  DisposeWindow(window);
}

TEST_F(DialogNib, TheMemoryWellAndItsDotsSitInTheirRing) {
  WindowRef window = open("xparams");
  ASSERT_NE(window, nullptr);
  ControlRef group = Item(window, kMemoryGroup);
  ASSERT_NE(group, nullptr);
  // Runs over 26 entries, hence the inclusive bound: entry 0 is the well.
  for (int entry = 0; entry <= kDotCount; ++entry) {
    // Entry 1 becomes item 121 and entry 25 item 145. The well needs its own case because 120, the
    // number just before the dots, is the group itself.
    int item = entry == 0 ? 119 : kFirstDot + entry - 1;
    ControlRef control = Item(window, item);
    ASSERT_NE(control, nullptr) << item;
    EXPECT_EQ(HIViewGetSuperview(control), group) << item;
    // Left unconverted on purpose: kMemoryPlaces is relative to the group, which is the superview
    // just checked.
    HIRect frame{};
    HIViewGetFrame(control, &frame);
    CGFloat side = entry == 0 ? 96 : 12;
    EXPECT_EQ(frame.origin.x, kMemoryPlaces[entry][0]) << item;
    EXPECT_EQ(frame.origin.y, kMemoryPlaces[entry][1]) << item;
    EXPECT_EQ(frame.size.width, side) << item;
    EXPECT_EQ(frame.size.height, side) << item;
    EXPECT_EQ(commandOf(control), NumericCommandOfItem(item));
    // The well has no dot icon to check.
    if (entry == 0) continue;
    SInt16 icon = 0;
    EXPECT_EQ(GetControlData(control, 0, kControlIconResourceIDTag, sizeof icon, &icon, nullptr), noErr);
    EXPECT_EQ(icon, 470) << "every dot starts empty";
  }
}

TEST_F(DialogNib, TheOtherWindowsHoldTheirItems) {
  struct Case {
    const char* window;
    std::vector<int> items;
  } cases[] = {{"cloud download", {3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20}},
               {"progress", {1, 2, 9}}};
  for (const Case& c : cases) {
    WindowRef window = open(c.window);
    for (int item : c.items) EXPECT_NE(Item(window, item), nullptr) << c.window << " item " << item;
    DisposeWindow(window);
  }
  WindowRef progress = open("progress");
  EXPECT_EQ(GetControl32BitMaximum(Item(progress, 1)), 1000);
  EXPECT_EQ(commandOf(Item(progress, 9)), FourCC("not!")) << "the cancel button ends the window";
  WindowRef clouds = open("cloud download");
  for (int item : {3, 4, 6, 17, 18}) EXPECT_EQ(commandOf(Item(clouds, item)), NumericCommandOfItem(item)) << item;
  for (const char* name : {"about", "aboutsheet", "quickinfo"}) {
    WindowRef window = open(name);
    ControlRef ok = nullptr;
    GetWindowDefaultButton(window, &ok);
    EXPECT_EQ(commandOf(ok), FourCC("ok  ")) << name;
  }
}

TEST_F(DialogNib, ItemsLieInsideTheirParentsWithoutOverlapping) {
  for (const char* name : kWindowNames) {
    WindowRef window = open(name);
    Rect bounds{};
    GetWindowBounds(window, kWindowContentRgn, &bounds);
    // Starts at (0, 0) because frameInWindow answers in content coordinates, whereas the bounds
    // may lie anywhere on the screen.
    HIRect content{{0, 0}, {CGFloat(bounds.right - bounds.left), CGFloat(bounds.bottom - bounds.top)}};
    std::vector<ControlRef> controls = numberedControls(window);
    for (ControlRef control : controls) {
      ControlID id{};
      GetControlID(control, &id);
      HIRect frame = frameInWindow(control);
      ControlRef parent = HIViewGetSuperview(control);
      // A parent that has no valid superview of its own is the top of the hierarchy, and its
      // children are held against the content area instead.
      HIRect parentFrame = IsValidControlHandle(HIViewGetSuperview(parent)) ? frameInWindow(parent) : content;
      EXPECT_TRUE(inside(frame, parentFrame)) << name << " item " << id.id << " leaves its parent";
      for (ControlRef other : controls) {
        // Ordering by handle visits each pair once and skips a control paired with itself. Only
        // siblings are compared, since a child rightly lies over its parent.
        if (other <= control || HIViewGetSuperview(other) != parent) continue;
        ControlID otherID{};
        GetControlID(other, &otherID);
        // The ring's fixed places let neighbouring dots touch by a pixel.
        if (isMemoryDot(id.id) && isMemoryDot(otherID.id)) continue;
        EXPECT_FALSE(overlap(frame, frameInWindow(other))) << name << " items " << id.id << " and " << otherID.id;
      }
    }
    DisposeWindow(window);
  }
}

// A picture of the main window, read back by Python's imaging library: at
// every visible numbered item something other than the window's background
// is drawn.
TEST_F(DialogNib, APictureOfTheMainWindowShowsEveryItem) {
  auto python = FindPython("PIL");
  if (!python) GTEST_SKIP() << "no python3 with PIL (python3-pil) to read the picture";
  WindowRef window = open("xparams");
  ASSERT_NE(window, nullptr);
  // The process number keeps test runs that share a temporary folder from overwriting each other's
  // picture.
  std::string picture = ::testing::TempDir() + "/xparams-" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(SaveWindowScreenshot(window, picture.c_str()), noErr);
  std::string rects;
  for (ControlRef control : numberedControls(window)) {
    // A hidden control draws nothing and would be reported as blank.
    if (!IsControlVisible(control)) continue;
    ControlID id{};
    GetControlID(control, &id);
    HIRect f = frameInWindow(control);
    // Builds one argument per item as number:left,top,width,height; a 440 x 440 view 18 at (16,
    // 16) becomes " 18:16,16,440,440".
    rects += " " + std::to_string(id.id) + ":" + std::to_string(int(f.origin.x)) + "," + std::to_string(int(f.origin.y)) +
             "," + std::to_string(int(f.size.width)) + "," + std::to_string(int(f.size.height));
  }
  // Takes the background from a pixel near the top right corner, (1038, 2) in a picture 1040 wide,
  // so that spot must stay free of controls. A pixel counts as drawn when some colour channel
  // differs from it by more than 24.
  const char* script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1]).convert('RGB')\n"
      "print(im.size[0], im.size[1])\n"
      "bg = im.getpixel((im.size[0] - 2, 2))\n"
      "for itemBox in sys.argv[2:]:\n"
      "    item, box = itemBox.split(':')\n"
      "    x, y, w, h = map(int, box.split(','))\n"
      "    drawn = sum(1 for px in im.crop((x, y, x + w, y + h)).getdata()\n"
      "                if max(abs(a - b) for a, b in zip(px, bg)) > 24)\n"
      "    if drawn == 0: print('blank', item)\n";
  // The rectangles stay unquoted so that the shell splits them at the spaces into separate
  // arguments; they hold only digits, signs, colons and commas.
  auto output = RunCommand(*python + " -c " + ShellQuote(script) + " " + ShellQuote(picture) + rects);
  // Removed before the assertions, so a failing check leaves no picture behind.
  std::filesystem::remove(picture);
  ASSERT_TRUE(output.has_value());
  // The exact match covers both checks: each empty item adds a "blank" line with its number, which
  // then shows up in the failure message.
  EXPECT_EQ(*output, "1040 716\n") << "the picture has the window's size, and no item is blank";
}

}  // namespace
