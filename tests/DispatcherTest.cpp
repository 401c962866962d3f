// The plug-in's entry and selector dispatch, driven through the substitute
// host with the plug-in's static library.
#include <gtest/gtest.h>

#include <cstring>

#include "core/Globals.h"
#include "host/HostSession.h"
#include "platform/cf/CFAbsoluteTime.h"
#include "platform/memory/MacMemory.h"
#include "platform/quickdraw/QDRandom.h"
#include "platform/toolbox/StandardAlert.h"
#include "plugin/PluginMain.h"

namespace {

// The plug-in returns 0, 1, -108 or -30100 in these tests, so finding this number in the result
// after a call proves that nothing was stored there.
constexpr int16 kUntouched = 12345;  // a result value the plug-in never writes

// Holds what the tests share: a blank document and access to the two blocks a call can leave
// behind, the Globals in the data slot and the settings record. Quiet alerts, forced allocation
// failures and the fixed clock are set through free functions rather than through a session, so
// SetUp and TearDown put them back around each test.
class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAlertsQuiet(true);
    ClearRecordedAlerts();
  }
  void TearDown() override {
    // Ends any forced failure or fixed clock here, because a failed ASSERT leaves the test body
    // early and would otherwise carry them into the next test.
    MacMemoryFailAllocation(0);
    CFAbsoluteTimeFixForTesting(std::nullopt);
    SetAlertsQuiet(false);
  }
  // The instance's Globals block lives in the data slot; tests give it back.
  static void disposeGlobals(HostSession& session) {
    // A zero slot means no Globals were made, as after the about call, and there is nothing to
    // release. The slot itself is not cleared, so call this once per session, after the last look
    // at the Globals.
    if (session.dataSlot()) DisposeHandle(reinterpret_cast<Handle>(session.dataSlot()));
  }
  // Both accessors dereference a handle without a null check. Use them only after a call that has
  // made the block, which is why the tests assert a result of 0 first.
  static const TParameters& parameters(HostSession& session) {
    return *reinterpret_cast<TParameters*>(*session.record().parameters);
  }
  static const Globals& globals(HostSession& session) {
    return *reinterpret_cast<Globals*>(*reinterpret_cast<Handle>(session.dataSlot()));
  }
  HostImage document_ = BlankImage(100, 50, 8, true, false);
};

// Each case: one host call on a fresh instance and what must follow.
struct SelectorCase {
  const char* why;
  int16 selector;
  bool failHandles;         // the host's handle suite refuses every block
  int16 expectedResult;     // kUntouched: the result must not be written
  bool expectGlobals;       // the data slot holds Globals afterwards
  bool expectParameters;    // the settings record exists afterwards
};

// The -108 rows still expect Globals: that block exists before the settings record is attempted,
// and the handle suite's refusal does not affect it.
const SelectorCase kSelectorCases[] = {
    {"about touches nothing: no Globals, no result", 0, false, kUntouched, false, false},
    {"an unknown selector still gets a settings record", 6, false, -30100, true, true},
    {"negative selectors are unknown too", -1, false, -30100, true, true},
    {"parameters makes the record", 1, false, 0, true, true},
    {"prepare makes the record", 2, false, 0, true, true},
    {"finish makes the record", 5, false, 0, true, true},
    {"no settings record: out of memory, step not run", 2, true, -108, true, false},
    {"no settings record on an unknown selector: -108 wins", 6, true, -108, true, false},
};

TEST_F(Dispatcher, SelectorTable) {
  for (const SelectorCase& c : kSelectorCases) {
    SCOPED_TRACE(c.why);
    HostSession session(&PluginMain, document_);
    // Must come before the call, since the settings record is requested during it.
    if (c.failHandles) session.handles().allocationFailures().failAlways();
    int16 result = kUntouched;
    // Takes the result by pointer, so the sentinel put in beforehand shows whether the plug-in
    // wrote to it.
    session.callRaw(c.selector, &result);
    EXPECT_EQ(result, c.expectedResult);
    EXPECT_EQ(session.dataSlot() != 0, c.expectGlobals);
    EXPECT_EQ(session.record().parameters != nullptr, c.expectParameters);
    if (c.failHandles) {
      EXPECT_EQ(session.record().bufferSpace, 0) << "prepare's step must not have run";
    }
    disposeGlobals(session);
  }
}

TEST_F(Dispatcher, GlobalsThatCannotBeMadeGiveOutOfMemoryAndNothingElse) {
  HostSession session(&PluginMain, document_);
  // Makes the platform allocator fail, not the host's handle suite. The zero call count below then
  // shows that the plug-in gave up before asking the suite for a settings record.
  MacMemoryFailAllocation(1);
  EXPECT_EQ(session.call(filterSelectorPrepare), -108);
  EXPECT_EQ(session.dataSlot(), 0);
  EXPECT_EQ(session.record().parameters, nullptr);
  EXPECT_EQ(session.handles().allocationFailures().calls(), 0);
}

TEST_F(Dispatcher, WithoutAHandleSuiteTheRecordComesFromThePlatform) {
  HostOptions options;
  options.offerHandleSuite = false;
  HostSession session(&PluginMain, document_, options);
  // Counted after the session is built, so the difference of 2 covers only what the prepare call
  // allocates.
  size_t before = MacMemoryLiveHandles();
  EXPECT_EQ(session.call(filterSelectorPrepare), 0);
  ASSERT_NE(session.record().parameters, nullptr);
  EXPECT_EQ(MacMemoryLiveHandles(), before + 2);  // Globals and the settings record
  EXPECT_EQ(session.handles().liveHandles(), 0u);
  // This record came from the platform allocator, so the test disposes of it there and clears the
  // field, leaving no stale handle in the host's record.
  DisposeHandle(session.record().parameters);
  session.record().parameters = nullptr;
  disposeGlobals(session);
}

TEST_F(Dispatcher, GlobalsPersistInPlaceBetweenCalls) {
  HostSession session(&PluginMain, document_);
  ASSERT_EQ(session.call(filterSelectorPrepare), 0);
  intptr_t slot = session.dataSlot();
  // Comparing the slot alone would miss a block that moved behind the same handle, so the block's
  // own address is kept as well.
  const Globals* before = &globals(session);
  ASSERT_EQ(session.call(filterSelectorFinish), 0);
  EXPECT_EQ(session.dataSlot(), slot);
  EXPECT_EQ(&globals(session), before);
  EXPECT_EQ(globals(session).imageRect.right, 100) << "prepare's state survives the next call";
  disposeGlobals(session);
}

TEST_F(Dispatcher, PrepareMeasuresTheAreaAndAsksForBufferSpace) {
  HostSession session(&PluginMain, document_);  // 100 x 50
  ASSERT_EQ(session.call(filterSelectorPrepare), 0);
  const Globals& g = globals(session);
  // For a width of 100 the two candidates are 208 and 2484, and the larger wins. The byte count
  // below is 200 times that, and the buffer space asked for is a further 1112 bytes.
  EXPECT_EQ(g.lineBufferColumns, 2484);  // max(2 * 104, 3 * 100 + 2184)
  EXPECT_EQ(g.lineBufferBytes, 496800);
  EXPECT_EQ(session.record().bufferSpace, 497912);
  // The click point starts at the middle of the 100 x 50 document.
  EXPECT_EQ(parameters(session).clickPointX, 50);
  EXPECT_EQ(parameters(session).clickPointY, 25);
  disposeGlobals(session);
}

TEST_F(Dispatcher, PrepareSeedsTheRandomGeneratorFromSecondsSince2001) {
  HostSession session(&PluginMain, document_);
  // The fraction .75 is dropped, giving the whole-number seed 123456789.
  CFAbsoluteTimeFixForTesting(123456789.75);
  ASSERT_EQ(session.call(filterSelectorPrepare), 0);
  EXPECT_EQ(GetQDGlobalsRandomSeed(), 123456789);
  CFAbsoluteTimeFixForTesting(-5.0);  // before 2001: clamped to 0, which the generator takes as 1
  // Preparing again on the same session shows that the seed is set on each prepare, not just when
  // the Globals are first made.
  ASSERT_EQ(session.call(filterSelectorPrepare), 0);
  EXPECT_EQ(GetQDGlobalsRandomSeed(), 1);
  disposeGlobals(session);
}

TEST_F(Dispatcher, ARunStartingAtPrepareDoesNotAskForTheDialog) {
  HostSession session(&PluginMain, document_);
  ASSERT_EQ(session.call(filterSelectorPrepare), 0);
  EXPECT_EQ(parameters(session).showDialog, 0);
  // Same session and same record: the flag goes from 0 to 1 through the parameters call alone.
  ASSERT_EQ(session.call(filterSelectorParameters), 0);
  EXPECT_EQ(parameters(session).showDialog, 1);
  disposeGlobals(session);
}

// Documents the renderer cannot write are refused once, with start ending
// in 1, by an alert that names what the document is (null: accepted).
TEST_F(Dispatcher, StartAcceptsGreyAndRgbAndRefusesEveryOtherMode) {
  // A hex escape takes in every hex digit that follows. The one in these messages ends properly
  // because the next letter is t; before a letter from a to f the literal would have to be split.
  struct ModeCase {
    int16 mode;
    const char* refusal;
  } cases[] = {
      {plugInModeBitmap, "Can\xD5t handle bitmap images"},
      {plugInModeGrayScale, nullptr},
      {plugInModeIndexedColor, "Can\xD5t handle indexed-color images"},
      {plugInModeRGBColor, nullptr},
      {plugInModeCMYKColor, "Can\xD5t handle CMYK images"},
      {plugInModeHSLColor, "Can\xD5t handle HSL images"},
      {plugInModeHSBColor, "Can\xD5t handle HSB images"},
      {plugInModeMultichannel, "Can\xD5t handle multichannel images"},
      {plugInModeDuotone, "Can\xD5t handle duotone images"},
      {plugInModeLabColor, "Can\xD5t handle Lab images"},
      {plugInModeGray16, nullptr},
      {plugInModeRGB48, nullptr},
      {plugInModeLab48, "Can\xD5t handle Lab images"},
      {plugInModeCMYK64, "Can\xD5t handle CMYK images"},
      {plugInModeDeepMultichannel, "Can\xD5t handle multichannel images"},
      {plugInModeDuotone16, "Can\xD5t handle duotone images"},
      {plugInModeRGB96, nullptr},
      {plugInModeGray32, nullptr},
      {int16(42), "Can\xD5t handle images of this mode"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    // SetUp runs once for the whole table, so without this an alert from an earlier mode would be
    // counted against the next one.
    ClearRecordedAlerts();
    HostOptions options;
    options.imageMode = c.mode;
    HostSession session(&PluginMain, document_, options);
    // Start follows a successful prepare on the same session, so a non-zero result below comes
    // from start itself.
    ASSERT_EQ(session.call(filterSelectorPrepare), 0);
    int16 result = session.call(filterSelectorStart);
    EXPECT_EQ(result, c.refusal ? 1 : 0);
    if (!c.refusal) {
      EXPECT_TRUE(RecordedAlerts().empty());
    } else {
      // ASSERT rather than EXPECT, because the lines below index the first alert.
      ASSERT_EQ(RecordedAlerts().size(), 1u);
      EXPECT_EQ(RecordedAlerts()[0].message, c.refusal);
      EXPECT_EQ(RecordedAlerts()[0].explanation, "This plug-in only understands grayscale and RGB images.");
      const Rect& out = session.record().outRect;
      EXPECT_EQ(out.bottom - out.top, 0) << "the refused run is shut down";
    }
    disposeGlobals(session);
  }
}

TEST_F(Dispatcher, BothEntriesLeadToTheSameDispatcher) {
  HostSession viaMain(&PluginMain, document_);
  HostSession viaHusk(&mac_core_routine_for_husk, document_);
  EXPECT_EQ(viaMain.call(7), -30100);
  EXPECT_EQ(viaHusk.call(7), -30100);
  // An unknown selector still makes a settings record, so its presence shows that this entry ran
  // the same preliminary steps and did not merely return the same code.
  EXPECT_NE(viaHusk.record().parameters, nullptr);
  disposeGlobals(viaMain);
  disposeGlobals(viaHusk);
}

}  // namespace
