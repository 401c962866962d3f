// Standard alerts: a caution alert with a message, an explanation and its
// buttons, shown as a toolkit window, and the program's caution alert.
//
// `CreateStandardAlert` makes a hidden movable alert window titled by its
// type ("Kesmara: Warning" for a caution alert): the message in bold, the explanation wrapped below it, the default button (item 1,
// command 'ok  ', pressed by Return) and, when asked for, a cancel button
// (item 2, 'not!', pressed by Escape); ioErr when the drawing library cannot
// be opened. `RunStandardAlert` shows it, runs its
// modal loop (timers keep firing), disposes of it and answers the item hit;
// when the input ends first (a headless script's last line, or no input)
// the default button counts as hit (the cancel button, for
// `RunStandardAlertOrCancel`).
//
// `StandardCautionAlert` records every alert (message and explanation in
// Mac Roman), so that tests can see which alerts a step raised, and prints
// it on stderr unless alerts are quiet. While a toolkit window is on screen
// (a dialog is up) it is shown through the alert window above; otherwise it
// is dismissed at once with its default button (1).
#pragma once

#include <string>
#include <vector>

#include "platform/cf/CFString.h"
#include "platform/mactypes/MacTypes.h"
#include "platform/toolbox/ToolboxTypes.h"

using AlertType = SInt16;
using DialogItemIndex = SInt16;
constexpr AlertType kAlertStopAlert = 0;
constexpr AlertType kAlertNoteAlert = 1;
constexpr AlertType kAlertCautionAlert = 2;
constexpr DialogItemIndex kAlertStdAlertOKButton = 1;
constexpr DialogItemIndex kAlertStdAlertCancelButton = 2;

// Button titles; null texts take "OK" and no cancel button.
struct AlertStdCFStringAlertParamRec {
  CFStringRef defaultText;
  CFStringRef cancelText;
};
using ModalFilterUPP = void*;

OSStatus CreateStandardAlert(AlertType type, CFStringRef message, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert);
OSStatus RunStandardAlert(DialogRef alert, ModalFilterUPP filter, DialogItemIndex* outItemHit);
// As RunStandardAlert, but the input ending first counts as the cancel
// button: for a question whose default button must not be taken unasked
// (replacing a file).
OSStatus RunStandardAlertOrCancel(DialogRef alert, DialogItemIndex* outItemHit);

struct RecordedAlert {
  std::string message;      // Mac Roman, as the caller gave it
  std::string explanation;  // Mac Roman
};

// Shows a caution alert and answers the button that dismissed it.
int16 StandardCautionAlert(const char* message, const char* explanation);

// Test support: the alerts shown since the last clear, oldest first.
const std::vector<RecordedAlert>& RecordedAlerts();
void ClearRecordedAlerts();
// Test support: keep alerts off stderr (they are still recorded).
void SetAlertsQuiet(bool quiet);
