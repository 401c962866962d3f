// The main dialog's preview side on a hand-made host whose advance-state
// and display-pixels are recorded: the zoom buttons and their titles, the
// usable flags, the click that places the planet (sent once), the drag
// that pans, the preview drawn centred or cut to its middle, the memory
// well, and the window's smallest size.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/FactorySettings.h"
#include "core/Storage.h"
#include "dialog/CommandDispatch.h"
#include "dialog/ControlAssociations.h"
#include "dialog/DialogSetup.h"
#include "dialog/MemoryWell.h"
#include "dialog/PreviewWindowHandlers.h"
#include "dialog/ZoomButtons.h"
#include "dialog/controls/ControlClasses.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/WindowDrawing.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/BuiltBundle.h"
#include "tests/support/HandMadeInstance.h"
#include "tests/support/ToolboxTestSupport.h"
#include "windows/DialogItems.h"
#include "windows/NibWindows.h"

namespace {

struct DisplayedStrip {
  VRect source;
  int32 row, column;
};

// The host's side: advance-state answers noErr and display-pixels records.
std::vector<DisplayedStrip> displayed;
OSErr advanceState() { return noErr; }
OSErr displayPixels(const PSPixelMap*, const VRect* source, int32 row, int32 column, void*) {
  displayed.push_back(DisplayedStrip{*source, row, column});
  return noErr;
}

// Commands that reach the application: numeric commands the main dialog
// leaves to the standard handling.
OSStatus countCommand(EventHandlerCallRef, EventRef event, void* seen) {
  static_cast<std::vector<UInt32>*>(seen)->push_back(CommandIDOfEvent(event));
  return eventNotHandledErr;
}

class PreviewViews : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    UseBuiltBundle();
    displayed.clear();
    instance.globals.storage = storage.get();
    storage->shownMemdot = -1;
    GrabDefaultSettings(globals());
    FilterRecord& r = instance.record;
    r.filterRect = Rect{0, 0, 800, 1000};
    r.imageMode = 3;
    r.depth = 8;
    r.planes = 3;
    r.outLoPlane = 0;
    r.outHiPlane = 2;
    r.advanceState = advanceState;
    r.displayPixels = displayPixels;
    r.samplingSupport = 1;
    globals()->imageRect = r.filterRect;
    ASSERT_EQ(RegisterControlClasses(&classes), noErr);
    window = CreateKesmaWindow(CreateMVBundle(), "xparams");
    ASSERT_NE(window, nullptr);
    reply.globals = globals();
    InstallOKCancelWindowEventHandler(window, &reply, kDialogModeMain);
    InstallProxyResizeWindowEventHandler(window, &reply);
    PerformMacGUITarvelSetup(window, globals(), &reply, CreateMVBundle());
    EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(GetApplicationEventTarget(), countCommand, 1, &process, &commands, &spy);
  }
  void TearDown() override {
    RemoveEventHandler(spy);
    TearDownMacGUITarvel(window, globals(), &reply);
    DisposeWindow(window);
    UnregisterControlClasses(&classes);
    ToolboxTest::TearDown();
  }

  TParameters& settings() { return instance.parameters; }
  Globals* globals() { return &instance.globals; }
  // An output buffer of rows x columns RGB pixels as the host's outRect.
  void giveOutput(int16 rows, int16 columns) {
    output.assign(size_t(rows) * size_t(columns) * 3, 128);
    instance.record.outRect = Rect{0, 0, rows, columns};
    instance.record.outRowBytes = columns * 3;
    instance.record.outData = output.data();
  }
  std::string title(int16 item) {
    CFStringRef text = nullptr;
    CopyControlTitleAsCFString(GetTarvelItem(window, item), &text);
    std::string utf8 = text ? CFStringUTF8(text) : "";
    if (text) CFRelease(text);
    return utf8;
  }
  bool active(int16 item) { return IsControlActive(GetTarvelItem(window, item)); }
  // Runs the script on the dialog until its input ends.
  void run(const std::string& script) {
    UseScript(script);
    ShowWindow(window);
    SelectWindow(window);
    RunAppModalLoopForWindow(window);
  }
  int sent(int16 item) { return int(std::count(commands.begin(), commands.end(), NumericCommandOfItem(item))); }
  // A point of the preview view (item 18 at (16, 16)) as a script names it.
  static std::string inPreview(int x, int y) { return std::to_string(16 + x) + " " + std::to_string(16 + y); }

  HandMadeInstance instance;
  std::unique_ptr<Storage> storage = std::make_unique<Storage>();
  ControlClasses classes{};
  WindowRef window = nullptr;
  QemZReply reply{};
  std::vector<UInt32> commands;
  EventHandlerRef spy = nullptr;
  std::vector<uint8> output;
};

TEST_F(PreviewViews, TheNibMakesThePreviewAndTheWellFromTheirClasses) {
  EXPECT_NE(HIObjectDynamicCast(GetTarvelItem(window, kItemPreview), CFSTR("com.mordavine.proxy")), nullptr);
  EXPECT_NE(HIObjectDynamicCast(GetTarvelItem(window, kItemMemoryWell), CFSTR("com.mordavine.memorywell")), nullptr);
}

// Largest divisor 4: zoom in at 1 changes nothing; zoom out walks 2, 3, 4
// with the pan zeroed at 4, and stops there; 100 % goes back to 1.
TEST_F(PreviewViews, ZoomButtonsWalkTheDivisorsAndTitleThePercentage) {
  struct Step {
    int16 item;
    int32 divisor;
    bool refresh;
    const char* percent;
    bool zoomIn, zoomOut;  // enabled afterwards
  } steps[] = {
      {kItemZoomIn, 1, false, "100%", false, true},  {kItemZoomOut, 2, true, "50%", true, true},
      {kItemZoomOut, 3, true, "33%", true, true},    {kItemZoomOut, 4, true, "25%", true, false},
      {kItemZoomOut, 4, false, "25%", true, false},  {kItemZoomIn, 3, true, "33%", true, true},
      {kItemZoomPercent, 1, true, "100%", false, true},
  };
  globals()->maxProxyScale = 4;
  settings().zoomFactor = 1;
  FixZoomers(window, globals());
  for (const Step& s : steps) {
    settings().panX = settings().panY = 40;
    bool refresh = false;
    Handle3Zoomers(globals(), window, s.item, &refresh);
    MaybeFixZoomers(window, globals());
    SCOPED_TRACE(std::string("item ") + std::to_string(s.item) + " to " + std::to_string(s.divisor));
    EXPECT_EQ(settings().zoomFactor, s.divisor);
    EXPECT_EQ(refresh, s.refresh);
    EXPECT_EQ(title(kItemZoomPercent), s.percent);
    EXPECT_EQ(active(kItemZoomIn), s.zoomIn);
    EXPECT_EQ(active(kItemZoomOut), s.zoomOut);
    EXPECT_TRUE(active(kItemZoomPercent));
    EXPECT_EQ(settings().zoomersDirty, 0);
    if (s.refresh && s.divisor == 4) {
      EXPECT_EQ(settings().panX + settings().panY, 0) << "the whole image shows";
    }
  }
}

TEST_F(PreviewViews, ZoomButtonsAreInactiveWhenTheHostCannotZoomOrTheImageFits) {
  struct Case {
    const char* name;
    char sampling;
    int32 largest;
  } cases[] = {{"no sampling support", 0, 4}, {"the whole image at 100 %", 1, 1}};
  for (const Case& c : cases) {
    instance.record.samplingSupport = c.sampling;
    globals()->maxProxyScale = c.largest;
    settings().zoomFactor = 1;
    bool refresh = false;
    Handle3Zoomers(globals(), window, kItemZoomOut, &refresh);
    FixZoomers(window, globals());
    EXPECT_EQ(settings().zoomFactor, 1) << c.name;
    EXPECT_FALSE(refresh) << c.name;
    for (int16 item : {kItemZoomIn, kItemZoomOut, kItemZoomPercent}) EXPECT_FALSE(active(item)) << c.name << " " << item;
  }
}

TEST_F(PreviewViews, TheLayerPopupIsInactiveFor32BitFloatDocuments) {
  struct Case {
    int16 mode;
    int32 depth;
    bool active;
  } cases[] = {{3, 8, true}, {1, 8, true}, {11, 16, true}, {10, 16, true}, {16, 32, false}, {17, 32, false}};
  for (const Case& c : cases) {
    instance.record.imageMode = c.mode;
    instance.record.depth = c.depth;
    MakeEverythingUsable(globals());
    fixlite(kItemLayerPopup, window, globals());
    SetGlueHilite(window, globals());
    EXPECT_EQ(active(kItemLayerPopup), c.active) << "mode " << c.mode << " depth " << c.depth;
  }
}

// The proxy's top-left pixel at divisor 2 with pan (100, 50) on a 1000 x
// 800 image: the point (100, 50), the centre (0.1, 0.0625). A 300 x 200
// proxy sits centred in the 440 x 440 view at (70, 120).
TEST_F(PreviewViews, AClickMapsThroughTheProxyToThePlanetCentre) {
  giveOutput(200, 300);
  int32 x0 = -1, y0 = -1;
  FindProxyDisplayCorner(window, kItemPreview, &x0, &y0, globals());
  EXPECT_EQ(x0, 70);
  EXPECT_EQ(y0, 120);
  settings().zoomFactor = 2;
  settings().panX = 100;
  settings().panY = 50;
  HandleClickInTarvelProxy(window, kItemPreview, globals(), HIPoint{70, 120}, false);
  EXPECT_EQ(settings().clickPointX, 100);
  EXPECT_EQ(settings().clickPointY, 50);
  EXPECT_FLOAT_EQ(settings().planetCenterX, 0.1f);
  EXPECT_FLOAT_EQ(settings().planetCenterY, 0.0625f);
}

// A click in the view sets the centre and sends item 18's command once: the
// track answers handled, so the standard tracking sends nothing more.
TEST_F(PreviewViews, AClickInThePreviewSendsItsCommandOnce) {
  giveOutput(200, 300);
  settings().zoomFactor = 2;
  settings().panX = settings().panY = 0;
  globals()->defaultProxyScale = 2;
  run("click " + inPreview(70 + 50, 120 + 40) + "\n");
  EXPECT_EQ(sent(kItemPreview), 1);
  EXPECT_EQ(settings().clickPointX, 100);
  EXPECT_EQ(settings().clickPointY, 80);
}

TEST_F(PreviewViews, ADragPansOnlyWhenZoomedInAndSetsNoCentre) {
  struct Case {
    const char* name;
    int32 zoom, wholeImageScale;
    int32 panX, panY;  // after dragging by (-10, -6) from (100, 100)
  } cases[] = {{"at the whole-image scale nothing pans", 2, 2, 100, 100},
               {"zoomed in the drag moves the image with the mouse", 1, 2, 110, 106}};
  giveOutput(200, 300);
  for (const Case& c : cases) {
    settings().zoomFactor = c.zoom;
    globals()->defaultProxyScale = globals()->maxProxyScale = c.wholeImageScale;
    settings().panX = settings().panY = 100;
    settings().planetCenterX = settings().planetCenterY = 0.5f;
    commands.clear();
    run("drag " + inPreview(200, 200) + " " + inPreview(190, 194) + "\n");
    EXPECT_EQ(settings().panX, c.panX) << c.name;
    EXPECT_EQ(settings().panY, c.panY) << c.name;
    EXPECT_EQ(sent(kItemPreview), 0) << c.name;
    EXPECT_EQ(settings().planetCenterX, 0.5f) << c.name;
  }
}

// A 300 x 200 buffer in a 256 x 256 view shows its middle 256 columns
// (source left moved by 22) with the rows centred (moved down by 28).
TEST_F(PreviewViews, TheViewShowsTheBufferCentredOrItsMiddle) {
  ControlRef preview = GetTarvelItem(window, kItemPreview);
  Rect bounds{16, 16, 272, 272};
  SetControlBounds(preview, &bounds);
  giveOutput(200, 300);
  displayed.clear();
  ShowWindow(window);
  HIViewSetNeedsDisplay(preview, true);
  DrawWindowIfNeeded(window);
  ASSERT_FALSE(displayed.empty());
  int32 left = displayed[0].source.left, right = displayed[0].source.right;
  int32 top = displayed[0].source.top, bottom = displayed[0].source.bottom;
  for (const DisplayedStrip& s : displayed) {
    left = std::min(left, s.source.left);
    right = std::max(right, s.source.right);
    top = std::min(top, s.source.top);
    bottom = std::max(bottom, s.source.bottom);
  }
  EXPECT_EQ(left, 22);
  EXPECT_EQ(right, 22 + 256);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 200);
  EXPECT_EQ(displayed[0].row, 16 + 28);
  EXPECT_EQ(displayed[0].column, 16);
}

bool presetsEverywhere(DragRef) { return true; }

// Without a dot shown a click on the well sends item 119 once; a drag that
// holds a preset is accepted, any other is not.
TEST_F(PreviewViews, TheMemoryWellClicksAndTakesOnlyPresetDrops) {
  ShowControl(GetTarvelItem(window, kItemMemoryGroup));
  run("click 119\n");
  EXPECT_EQ(sent(kItemMemoryWell), 1);
  ControlRef well = GetTarvelItem(window, kItemMemoryWell);
  EXPECT_TRUE(IsControlDragTrackingEnabled(well));
  for (bool presets : {false, true}) {
    SetMemorywellDragProcs(MemorywellDragProcs{presets ? presetsEverywhere : nullptr, nullptr, nullptr});
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    EventRef enter = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, kEventClassControl, kEventControlDragEnter, 0, 0, &enter), noErr);
    SetEventParameter(enter, kEventParamDragRef, typeDragRef, sizeof drag, &drag);
    EXPECT_EQ(SendEventToEventTarget(enter, GetControlEventTarget(well)), noErr);
    Boolean accepts = false;
    GetEventParameter(enter, kEventParamControlWouldAcceptDrop, typeBoolean, nullptr, sizeof accepts, nullptr,
                      &accepts);
    EXPECT_EQ(accepts, presets);
    ReleaseEvent(enter);
    DisposeDrag(drag);
  }
  SetMemorywellDragProcs(MemorywellDragProcs{});
}

// The window keeps room for the preview: a smaller size is held to the
// nib's minimum (1040 x 672, which holds the preview's corner plus its
// margin), the preview shrinks with the window to 440 x 396, and the size
// change recomputes the preview's geometry and marks the zoom buttons.
TEST_F(PreviewViews, TheWindowKeepsRoomForThePreview) {
  settings().zoomersDirty = 0;
  Rect tiny{100, 100, 110, 110};
  ASSERT_EQ(SetWindowBounds(window, kWindowContentRgn, &tiny), noErr);
  Rect now{};
  GetWindowBounds(window, kWindowContentRgn, &now);
  EXPECT_EQ(now.right - now.left, 1040);
  EXPECT_EQ(now.bottom - now.top, 672);
  Rect preview{};
  ASSERT_TRUE(GetTarvelItemRect(window, kItemPreview, &preview));
  EXPECT_EQ(preview.right - preview.left, 440);
  EXPECT_EQ(preview.bottom - preview.top, 440 - 44);
  EXPECT_EQ(settings().zoomersDirty, 1);
  EXPECT_GT(globals()->biggestProxyRect.right - globals()->biggestProxyRect.left, 8);
}

// A window made larger asks the host for the proxy of the larger preview at
// once (at 100 %, the middle of the image), before the resize is over.
TEST_F(PreviewViews, AResizedWindowAsksForAProxyOfTheNewSize) {
  settings().zoomFactor = 1;
  Rect larger{100, 100, 100 + 716 + 200, 100 + 1040 + 200};
  ASSERT_EQ(SetWindowBounds(window, kWindowContentRgn, &larger), noErr);
  const Rect& in = instance.record.inRect;
  EXPECT_EQ(in.right - in.left, 440 + 200 - 8);
  EXPECT_EQ(in.bottom - in.top, 440 + 200 - 8);
}

// The 1000 x 800 image fits the 432-pixel preview at 33 % (divisor 3) and
// the preview 200 pixels larger at 50 % (2). A preview that showed the whole
// image refits on every resize, either way; one zoomed in keeps its zoom;
// and after each resize every step from 100 % to the fit is one press away
// in both directions.
TEST_F(PreviewViews, AResizedWindowRefitsTheWholeImageAndKeepsEveryZoomReachable) {
  Rect initial{};
  GetWindowBounds(window, kWindowContentRgn, &initial);
  auto resizeBy = [&](int16 more) {
    Rect bounds{initial.top, initial.left, int16(initial.bottom + more), int16(initial.right + more)};
    ASSERT_EQ(SetWindowBounds(window, kWindowContentRgn, &bounds), noErr);
    MaybeFixZoomers(window, globals());
  };
  auto press = [&](int16 item) {
    bool refresh = false;
    Handle3Zoomers(globals(), window, item, &refresh);
    MaybeFixZoomers(window, globals());
  };
  ASSERT_EQ(settings().zoomFactor, 3) << "the whole image at the start";
  struct Step {
    const char* what;
    std::function<void()> act;
    int32 divisor;
    const char* percent;
    bool zoomIn, zoomOut;  // enabled afterwards
  } steps[] = {
      {"larger window", [&] { resizeBy(200); }, 2, "50%", true, false},
      {"zoom in", [&] { press(kItemZoomIn); }, 1, "100%", false, true},
      {"zoom out to the new fit", [&] { press(kItemZoomOut); }, 2, "50%", true, false},
      {"window back to its size", [&] { resizeBy(0); }, 3, "33%", true, false},
      {"zoom in", [&] { press(kItemZoomIn); }, 2, "50%", true, true},
      {"zoomed in, larger window", [&] { resizeBy(200); }, 2, "50%", true, false},
      {"zoom in", [&] { press(kItemZoomIn); }, 1, "100%", false, true},
      {"at 100 %, window back", [&] { resizeBy(0); }, 1, "100%", false, true},
      {"zoom out", [&] { press(kItemZoomOut); }, 2, "50%", true, true},
      {"zoom out to the fit", [&] { press(kItemZoomOut); }, 3, "33%", true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(settings().zoomFactor, s.divisor);
    EXPECT_EQ(title(kItemZoomPercent), s.percent);
    EXPECT_EQ(active(kItemZoomIn), s.zoomIn);
    EXPECT_EQ(active(kItemZoomOut), s.zoomOut);
  }
}

}  // namespace
