// Standard alerts: recorded always, shown as a toolkit window while a dialog
// is up, answered by the button the user presses (or the default one when
// the input ends), and drawn with every line of their text.
#include <gtest/gtest.h>

#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/StandardAlert.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

// The record of alerts outlives a single test, so it is cleared on both sides; otherwise the size
// checks would count another test's alerts. The base fixture is set up first and torn down last,
// around the alert calls.
class StandardAlerts : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    SetAlertsQuiet(true);
    ClearRecordedAlerts();
  }
  void TearDown() override {
    SetAlertsQuiet(false);
    ClearRecordedAlerts();
    ToolboxTest::TearDown();
  }
};

// What the timer callback finds while an alert is up; the zeros stay if it never fires.
struct SeenAlert {
  WindowClass windowClass = 0;
  int windowsUp = 0;
};

// Runs from the event loop while the alert call is still blocking the test, the only time its
// window can be observed.
void lookAtTheActiveWindow(EventLoopTimerRef, void* userData) {
  auto* seen = static_cast<SeenAlert*>(userData);
  GetWindowClass(ActiveNonFloatingWindow(), &seen->windowClass);
  seen->windowsUp = ToolboxLiveCounts().windows;
}

TEST_F(StandardAlerts, WithoutADialogTheAlertIsRecordedAndDismissed) {
  EXPECT_EQ(StandardCautionAlert("Can\xD5t do that", "Because."), kAlertStdAlertOKButton);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  // Byte 0xD5 is the curly apostrophe in Mac Roman and is not valid UTF-8 before a "t", so a
  // conversion on the way would change the string.
  EXPECT_EQ(RecordedAlerts()[0].message, "Can\xD5t do that") << "kept in Mac Roman as given";
  EXPECT_EQ(RecordedAlerts()[0].explanation, "Because.");
  EXPECT_EQ(ToolboxLiveCounts().windows, 0);
}

TEST_F(StandardAlerts, WhileADialogIsUpTheAlertIsAWindowThatTakesTheKeys) {
  UseScript("wait 0.5\nkey return");
  WindowRef dialog = OpenTestWindow();
  ShowWindow(dialog);
  SeenAlert seen;
  EventLoopTimerRef timer = nullptr;
  // Fires once, as the interval is 0, at 0.2 seconds: after the alert opens and before the script
  // presses Return at 0.5. Moving either time past the other would leave nothing to see.
  InstallEventLoopTimer(GetMainEventLoop(), 0.2, 0, lookAtTheActiveWindow, &seen, &timer);
  EXPECT_EQ(StandardCautionAlert("Disk full", "The file could not be written."), kAlertStdAlertOKButton);
  EXPECT_EQ(seen.windowClass, kMovableAlertWindowClass) << "the alert was the active window";
  // The test's dialog and the alert.
  EXPECT_EQ(seen.windowsUp, 2);
  EXPECT_EQ(ToolboxLiveCounts().windows, 1) << "the alert window is gone again";
  EXPECT_EQ(RecordedAlerts().size(), 1u);
  RemoveEventLoopTimer(timer);
  DisposeWindow(dialog);
}

TEST_F(StandardAlerts, EscapePressesTheCancelButtonAndTheEndOfInputTheDefault) {
  struct Case {
    const char* script;
    DialogItemIndex hit;
  } cases[] = {{"key escape", kAlertStdAlertCancelButton}, {"key return", kAlertStdAlertOKButton},
               {"", kAlertStdAlertOKButton}};
  for (const Case& c : cases) {
    UseScript(c.script);
    AlertStdCFStringAlertParamRec buttons{CFSTR("Replace"), CFSTR("Cancel")};
    DialogRef alert = nullptr;
    ASSERT_EQ(CreateStandardAlert(kAlertCautionAlert, CFSTR("Replace the file?"), CFSTR("It exists."), &buttons,
                                  &alert),
              noErr);
    DialogItemIndex hit = 0;
    EXPECT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
    EXPECT_EQ(hit, c.hit) << "script '" << c.script << "'";
    // Running an alert also disposes of it, so there is no DisposeWindow here. The alerts in the
    // next test are never run and must be disposed of by hand.
    EXPECT_FALSE(IsValidWindowPtr(alert));
  }
}

TEST_F(StandardAlerts, LongExplanationsWrapIntoAHigherWindow) {
  std::string longText;
  // Forty words, 270 characters with their spaces, too long for one line at the alert's width.
  for (int i = 0; i < 40; ++i) longText += "word" + std::to_string(i) + " ";
  Rect shortBounds{}, longBounds{};
  DialogRef alert = nullptr;
  CreateStandardAlert(kAlertCautionAlert, CFSTR("Short"), CFSTR("One line."), nullptr, &alert);
  GetWindowBounds(alert, kWindowContentRgn, &shortBounds);
  DisposeWindow(alert);
  CFStringRef explanation = CFStringCreateWithCString(nullptr, longText.c_str(), kCFStringEncodingUTF8);
  CreateStandardAlert(kAlertCautionAlert, CFSTR("Long"), explanation, nullptr, &alert);
  CFRelease(explanation);
  GetWindowBounds(alert, kWindowContentRgn, &longBounds);
  EXPECT_GT(longBounds.bottom - longBounds.top, shortBounds.bottom - shortBounds.top + 30)
      << "several lines of explanation";
  // Equal widths show that the text was wrapped; the window did not widen to fit it.
  EXPECT_EQ(longBounds.right - longBounds.left, shortBounds.right - shortBounds.left);
  DisposeWindow(alert);
}

}  // namespace
