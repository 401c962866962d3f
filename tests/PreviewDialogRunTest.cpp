// Whole filter runs through the substitute host with the dialog driven by a
// script: every way out of the dialog leaves no window, handler, timer or
// class behind and only OK touches the document; a failed preview is
// reported and ends neither the dialog nor the run; a dialog whose window
// cannot be made renders nothing.
#include <gtest/gtest.h>

#include <string>

#include "host/HostSession.h"
#include "platform/mactypes/MacErrors.h"
#include "platform/toolbox/StandardAlert.h"
#include "plugin/PluginMain.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedDialogRun.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

class PreviewDialogRun : public ScriptedDialogTest {
 protected:
  // One run of the filter with its dialog on the script; the result.
  int16 run(const std::string& script, HostImage* document, OSErr advanceFailure = noErr) {
    UseScript(script);
    HostOptions options;
    options.playInfo = plugInDialogDisplay;
    HostSession session(&PluginMain, *document, options);
    if (advanceFailure != noErr) {
      session.setAdvanceStateError(advanceFailure);
      session.advanceStateFailures().failAt(1);
    }
    int16 result = session.runFilter(true);
    ToolboxCounts counts = ToolboxLiveCounts();
    EXPECT_EQ(counts.windows, 0) << script;
    EXPECT_EQ(counts.handlers, 0) << script;
    EXPECT_EQ(counts.timers, 0) << script;
    EXPECT_EQ(counts.classes, 0) << script;
    return result;
  }
  static bool blank(const HostImage& image) {
    for (uint8_t sample : image.samples)
      if (sample) return false;
    return true;
  }

  ScratchFolder prefs;
  ScopedEnv prefsDir{"KESMARA_PREFS_DIR", prefs.path().c_str()};
};

TEST_F(PreviewDialogRun, EveryWayOutLeavesNothingBehind) {
  struct Case {
    const char* name;
    const char* script;
    int16 result;
  } cases[] = {
      {"OK at once", "key return\n", noErr},
      {"Cancel at once", "key escape\n", -128},
      {"the input ends", "", noErr},
      {"a click in the preview, then OK", "click 236 236\nkey return\n", noErr},
      {"zoom and a slider, then Cancel", "click 33\nclick 32\ndrag 37 100 0\nkey escape\n", -128},
      {"a drag in the preview, then Cancel", "drag 100 100 160 140\nkey escape\n", -128},
  };
  for (const Case& c : cases) {
    HostImage document = BlankImage(96, 64, 8, true, false);
    EXPECT_EQ(run(c.script, &document), c.result) << c.name;
    EXPECT_EQ(blank(document), c.result != noErr) << c.name << ": only OK renders into the document";
    EXPECT_TRUE(RecordedAlerts().empty()) << c.name << ": " << RecordedAlerts().front().message;
  }
}

// The first advance-state (the preview's proxy request) fails: the user is
// told, the dialog goes on, a later change renders the preview, and OK
// renders the planet.
TEST_F(PreviewDialogRun, AFailedPreviewIsReportedAndTheRunGoesOn) {
  HostImage document = BlankImage(96, 64, 8, true, false);
  EXPECT_EQ(run("key return\nclick 52\nkey return\n", &document, -50), noErr);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_NE(RecordedAlerts()[0].explanation.find("-50"), std::string::npos) << RecordedAlerts()[0].explanation;
  EXPECT_FALSE(blank(document));
}

TEST_F(PreviewDialogRun, WithoutItsWindowTheRunRendersNothing) {
  ScratchFolder emptyBundle;
  ScopedEnv bundle{"KESMARA_BUNDLE_DIR", emptyBundle.path().c_str()};
  HostImage document = BlankImage(96, 64, 8, true, false);
  EXPECT_EQ(run("", &document), resNotFound);
  EXPECT_TRUE(blank(document));
}

}  // namespace
