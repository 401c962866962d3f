// The final render driven through the substitute host: rows requested once
// each, with and without advanceState, abort and progress cadence, mask
// requests, filter areas inside the image, and a clean shutdown on every
// path. Nothing here depends on what the shading draws.
#include <gtest/gtest.h>

#include <vector>

#include "core/Globals.h"
#include "core/Storage.h"
#include "host/ActiveInstance.h"
#include "host/HostSession.h"
#include "platform/memory/MacMemory.h"
#include "platform/toolbox/StandardAlert.h"
#include "plugin/PluginMain.h"
#include "plugin/RenderDriving.h"
#include "plugin/WorkMemory.h"
#include "render/RowStep.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "render/LineBuffer.h"
#include "tests/support/HandMadeInstance.h"

namespace {

class RenderDriving : public ::testing::Test {
 protected:
  void SetUp() override { SetAlertsQuiet(true); }
  void TearDown() override {
    MacMemoryFailAllocation(0);
    SetAlertsQuiet(false);
  }
  // Everything a run took is back once the host gives back its own handles.
  static void expectNothingHeld(HostSession& session, size_t platformBlocksBefore) {
    const Globals& g = globals(session);
    EXPECT_EQ(g.storage, nullptr);
    EXPECT_EQ(g.lineBuffer, nullptr);
    for (const PyramidDescriptor& slot : g.pyramidSlots) EXPECT_EQ(slot.tileTable, nullptr);
    EXPECT_EQ(g.previewPyramid.tileTable, nullptr);
    const Rect& out = session.record().outRect;
    EXPECT_EQ(out.bottom - out.top, 0) << "the request rectangles are zeroed";
    DisposeHandle(reinterpret_cast<Handle>(session.dataSlot()));
    session.releaseHostHandles();
    EXPECT_EQ(session.buffers().liveBuffers(), 0u);
    EXPECT_EQ(session.handles().liveHandles(), 0u);
    EXPECT_EQ(session.buffers().unknownBufferCalls(), 0);
    EXPECT_EQ(MacMemoryLivePointers(), platformBlocksBefore);
  }
  static const Globals& globals(HostSession& session) {
    return *reinterpret_cast<Globals*>(*reinterpret_cast<Handle>(session.dataSlot()));
  }
  static std::vector<int16> requestedRows(HostSession& session) {
    std::vector<int16> rows;
    for (const Rect& r : session.servedOutRects()) {
      EXPECT_EQ(r.bottom - r.top, 1) << "one row at a time";
      rows.push_back(r.top);
    }
    return rows;
  }
  static std::vector<int16> rowRange(int16 first, int16 end) {
    std::vector<int16> rows;
    for (int16 r = first; r < end; ++r) rows.push_back(r);
    return rows;
  }
};

TEST_F(RenderDriving, EveryRowIsRequestedOnceWithAndWithoutAdvanceState) {
  std::vector<uint8_t> outputs[2];
  for (bool advance : {true, false}) {
    SCOPED_TRACE(advance ? "with advanceState" : "without advanceState");
    HostImage document = BlankImage(37, 45, 8, true, false);
    HostOptions options;
    options.offerAdvanceState = advance;
    size_t platformBlocks = MacMemoryLivePointers();
    HostSession session(&PluginMain, document, options);
    ASSERT_EQ(session.runFilter(), 0);
    EXPECT_EQ(requestedRows(session), rowRange(0, 45));
    EXPECT_EQ(session.advanceStateCalls(), advance ? 45 : 0);
    outputs[advance ? 0 : 1] = document.samples;
    expectNothingHeld(session, platformBlocks);
  }
  EXPECT_EQ(outputs[0], outputs[1]);
}

TEST_F(RenderDriving, OneRowAreaEndsAfterItsOnlyRow) {
  for (bool advance : {true, false}) {
    HostImage document = BlankImage(20, 1, 16, false, false);
    HostOptions options;
    options.offerAdvanceState = advance;
    HostSession session(&PluginMain, document, options);
    ASSERT_EQ(session.runFilter(), 0);
    EXPECT_EQ(requestedRows(session), rowRange(0, 1));
    expectNothingHeld(session, MacMemoryLivePointers());
  }
}

// The host is asked about abort before the render's preparation, after its
// first row, then once per kAbortPollPixels of rows: a cancel stops the
// render at the next question, however wide its rows.
TEST_F(RenderDriving, AbortStopsTheRenderAtTheNextQuestion) {
  struct Case {
    int width, height;
    int answeredAt;  // the question answered with abort
    int16 rows;      // the rows rendered
    const char* why;
  } cases[] = {
      {10, 100, 1, 0, "the start asks, in a render of any size"},
      {10, 100, 2, 1, "the first row asks"},
      {10, 100, 3, 33, "rows of little work: every 32nd row asks"},
      {4096, 20, 3, 9, "every 8th row of 4096 pixels asks"},
      {20000, 4, 3, 2, "a row of more work than between two questions: every row asks"},
  };
  for (const Case& c : cases)
    for (bool advance : {true, false}) {
      SCOPED_TRACE(std::string(c.why) + (advance ? ", with advanceState" : ", without advanceState"));
      HostImage document = BlankImage(c.width, c.height, 8, true, false);
      HostOptions options;
      options.offerAdvanceState = advance;
      int questions = 0;
      options.abortAnswer = [&questions, &c] { return ++questions == c.answeredAt; };
      size_t platformBlocks = MacMemoryLivePointers();
      HostSession session(&PluginMain, document, options);
      EXPECT_EQ(session.runFilter(), -128);
      EXPECT_EQ(session.abortCalls(), c.answeredAt);
      EXPECT_EQ(requestedRows(session), rowRange(0, c.rows));
      expectNothingHeld(session, platformBlocks);
    }
}

// Reports on row 0, on every 32nd call and after jumps of more than 4 rows;
// rows advance one at a time here, so every 32nd row.
TEST_F(RenderDriving, ProgressFollowsItsCadence) {
  HostImage document = BlankImage(8, 100, 8, true, false);
  HostSession session(&PluginMain, document);
  ASSERT_EQ(session.runFilter(), 0);
  std::vector<std::pair<int32, int32>> expected = {{0, 101}, {32, 101}, {64, 101}, {96, 101}};
  EXPECT_EQ(session.progressLog(), expected);
}

TEST_F(RenderDriving, MaskRowsSpanTwoAboveToOneBelowClippedToTheArea) {
  HostImage document = BlankImage(12, 20, 8, true, false);
  HostOptions options;
  options.selection = BlankImage(12, 20, 8, false, false);
  options.filterRect = Rect{4, 2, 14, 10};  // rows 4..13
  HostSession session(&PluginMain, document, options);
  ASSERT_EQ(session.runFilter(), 0);
  const std::vector<Rect>& masks = session.servedMaskRects();
  ASSERT_EQ(masks.size(), 10u);
  auto rows = [](const Rect& r) { return std::pair<int, int>(r.top, r.bottom); };
  EXPECT_EQ(rows(masks.front()), (std::pair<int, int>(4, 6))) << "first row: its own row and the next";
  EXPECT_EQ(rows(masks[5]), (std::pair<int, int>(7, 11))) << "row 9: rows 7 to 10";
  EXPECT_EQ(rows(masks.back()), (std::pair<int, int>(11, 14))) << "last row: the last three rows";
  EXPECT_EQ(masks.back().left, 2);
  EXPECT_EQ(masks.back().right, 10);
}

TEST_F(RenderDriving, AreaInsideTheImageRendersAsTheCroppedImage) {
  const Rect area{5, 3, 25, 19};  // 16 x 20 inside 30 x 40
  HostImage whole = BlankImage(30, 40, 8, true, false);
  for (size_t i = 0; i < whole.samples.size(); ++i) whole.samples[i] = uint8_t(i * 7);
  HostImage cropped = BlankImage(16, 20, 8, true, false);
  for (int32 y = 0; y < 20; ++y)
    for (int32 x = 0; x < 16; ++x)
      for (int p = 0; p < 3; ++p) *cropped.sampleAddress(x, y, p) = *whole.sampleAddress(x + 3, y + 5, p);
  const HostImage before = whole;
  HostOptions options;
  options.filterRect = area;
  HostSession inside(&PluginMain, whole, options);
  ASSERT_EQ(inside.runFilter(), 0);
  EXPECT_EQ(requestedRows(inside), rowRange(5, 25));
  HostSession alone(&PluginMain, cropped);
  ASSERT_EQ(alone.runFilter(), 0);
  for (int32 y = 0; y < 40; ++y)
    for (int32 x = 0; x < 30; ++x)
      for (int p = 0; p < 3; ++p) {
        bool in = y >= 5 && y < 25 && x >= 3 && x < 19;
        uint8_t expected = in ? *cropped.sampleAddress(x - 3, y - 5, p) : *before.sampleAddress(x, y, p);
        ASSERT_EQ(*whole.sampleAddress(x, y, p), expected) << x << "," << y << " plane " << p;
      }
  DisposeHandle(reinterpret_cast<Handle>(inside.dataSlot()));
  DisposeHandle(reinterpret_cast<Handle>(alone.dataSlot()));
}

// The blocks start takes, in order: the line buffer, the preview's tile
// table and its eight tiles, then Storage. Only the line buffer and Storage
// are needed; without the preview the run goes on.
TEST_F(RenderDriving, FailedWorkMemoryEndsStartWithOneAndHoldsNothing) {
  for (int nth = 1; nth <= 11; ++nth) {
    SCOPED_TRACE("failing block " + std::to_string(nth));
    HostImage document = BlankImage(16, 16, 8, true, false);
    size_t platformBlocks = MacMemoryLivePointers();
    HostSession session(&PluginMain, document);
    ASSERT_EQ(session.call(filterSelectorPrepare), 0);
    session.buffers().allocationFailures().failAt(nth);
    MacMemoryFailAllocation(1);  // and the platform fallback for that block
    bool essential = nth == 1 || nth == 11;
    int16 result = session.call(filterSelectorStart);
    MacMemoryFailAllocation(0);
    EXPECT_EQ(result, essential ? 1 : 0);
    while (result == 0 && session.record().outRect.bottom > session.record().outRect.top) {
      result = session.call(filterSelectorContinue);
    }
    EXPECT_EQ(result, essential ? 1 : 0);
    expectNothingHeld(session, platformBlocks);
  }
}

// The eight image slots are taken in order; when one cannot be had the
// render ends with 999 and the run's clean-up frees those taken before it.
TEST_F(RenderDriving, ImagePyramidsThatCannotBeHadGive999) {
  HandMadeInstance instance;
  HostBufferSuite& suite = instance.suite;
  Globals& g = instance.globals;
  g.imageRect = Rect{0, 0, 40, 60};
  // Each 60 x 40 slot takes a table and seven tiles (60, 30, 16, 8, 4, 2, 1 wide):
  // fail the fourth slot's table.
  suite.allocationFailures().failAt(3 * 8 + 1);
  MacMemoryFailAllocation(1);
  MaybeAllocatePyramids(&g);
  EXPECT_EQ(g.result, resultPyramidAllocationFailed);
  EXPECT_NE(g.pyramidSlots[2].tileTable, nullptr);
  EXPECT_EQ(g.pyramidSlots[3].tileTable, nullptr);
  dump_Storage(&g);
  EXPECT_EQ(suite.liveBuffers(), 0u);

  g.result = resultOK;
  instance.parameters.cloudCacheLoaded = 1;  // clouds loaded since start keep their slots
  MaybeAllocatePyramids(&g);
  EXPECT_EQ(g.result, resultOK);
  EXPECT_EQ(g.pyramidSlots[0].tileTable, nullptr);
}

TEST_F(RenderDriving, RealCloudsJustDownloadedKeepTheirSlot) {
  HandMadeInstance instance;
  Globals& g = instance.globals;
  Storage storage{};
  g.storage = &storage;
  g.imageRect = Rect{0, 0, 40, 60};
  MaybeAllocatePyramids(&g);
  ASSERT_EQ(g.result, resultOK);
  set_pyramid_sample_point1(5, 6, CloudPyramid(&g), 0, 222);
  storage.realCloudsLoaded = 1;
  MaybeAllocatePyramids(&g);  // the next render
  EXPECT_EQ(get_pyramid_sample_pointGray(5, 6, CloudPyramid(&g), 0), 222) << "the downloaded clouds stay";
  for (PyramidDescriptor& slot : g.pyramidSlots) DisposePyramidData(&slot);
  g.storage = nullptr;
}

// The line buffer grows to the working area's width + 4 columns when it is
// smaller; a larger one stays.
TEST_F(RenderDriving, LineBufferGrowsOnlyWhenTooSmall) {
  HandMadeInstance instance;
  HostBufferSuite& suite = instance.suite;
  Globals& g = instance.globals;
  g.areaWidth = 100;
  FixBuffersThatDependOnOutputDimensions(&g);
  ASSERT_NE(g.lineBuffer, nullptr);
  EXPECT_EQ(g.lineBufferBytes, 104 * 200);
  EXPECT_EQ(g.lineBufferColumns, 104);
  float* kept = g.lineBuffer;
  g.areaWidth = 50;
  FixBuffersThatDependOnOutputDimensions(&g);
  EXPECT_EQ(g.lineBuffer, kept);
  EXPECT_EQ(g.lineBufferBytes, 104 * 200);
  EXPECT_EQ(g.lineBufferColumns, 54);
  g.areaWidth = 300;
  suite.allocationFailures().failAt(1);
  MacMemoryFailAllocation(1);
  FixBuffersThatDependOnOutputDimensions(&g);
  EXPECT_EQ(g.result, resultUserCancelled);
  EXPECT_EQ(g.lineBuffer, nullptr);
  EXPECT_EQ(g.lineBufferBytes, 0);
  EXPECT_EQ(suite.liveBuffers(), 0u) << "the old buffer is released too";
}

TEST_F(RenderDriving, RefusedDocumentsAreShutDownToo) {
  HostImage document = BlankImage(16, 16, 8, true, false);
  HostOptions options;
  options.imageMode = plugInModeCMYKColor;
  size_t platformBlocks = MacMemoryLivePointers();
  HostSession session(&PluginMain, document, options);
  EXPECT_EQ(session.runFilter(), 1);
  expectNothingHeld(session, platformBlocks);
}

TEST_F(RenderDriving, ContinueWithoutARunIsAnErrorNotACrash) {
  HostImage document = BlankImage(4, 4, 8, true, false);
  HostSession session(&PluginMain, document);
  EXPECT_EQ(session.call(filterSelectorContinue), filterBadParameters);
  EXPECT_EQ(session.record().outRect.bottom, 0);
  DisposeHandle(reinterpret_cast<Handle>(session.dataSlot()));
}

}  // namespace
