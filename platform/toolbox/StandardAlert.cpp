/*
 * Lays out alert windows, runs them modally and keeps a record of the program's caution alerts.
 * CreateStandardAlert wraps the texts into lines, sizes the window from their number and adds the
 * buttons; runAlert shows that window, waits for a button's command and disposes of it. The two
 * public run functions differ only in the item they report when the loop ends without a button.
 * StandardCautionAlert records first, and then goes through the same create and run steps if a
 * window is already up.
 */
#include "platform/toolbox/StandardAlert.h"

#include <cstdio>

#include "platform/cf/MacRoman.h"
#include "platform/toolbox/CairoLibrary.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/TerminalText.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

namespace {

constexpr CGFloat kAlertWidth = 460;
constexpr CGFloat kMargin = 20;
constexpr CGFloat kLineHeight = 17;
constexpr size_t kCharactersPerLine = 66;  // what fits the alert's width in the theme's small text
constexpr CGFloat kButtonWidth = 92;
constexpr CGFloat kButtonHeight = 28;

// The list is allocated once and never destroyed, so it stays usable even while other static
// objects are being torn down at exit.
std::vector<RecordedAlert>& alerts() {
  static auto* shown = new std::vector<RecordedAlert>;
  return *shown;
}

bool quietAlerts = false;

// Breaks UTF-8 text at spaces into lines of at most kCharactersPerLine bytes
// (a longer word stands alone).
std::vector<std::string> wrapped(const std::string& text) {
  std::vector<std::string> lines;
  std::string line, word;
  auto endLine = [&] {
    lines.push_back(line);
    line.clear();
  };
  // Adds the pending word to the line, ending the line first if word and joining space would pass
  // the limit. With 60 bytes on the line a 5-byte word still fits (60 + 1 + 5 = 66), while a
  // 6-byte one starts a new line.
  auto flushWord = [&] {
    if (!line.empty() && line.size() + 1 + word.size() > kCharactersPerLine) endLine();
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : text) {
    if (c != ' ' && c != '\n') word += c;
    else if (!word.empty()) flushWord();
    // A newline ends the line even when it is empty, so "a\n\nb" gives "a", "" and "b" and keeps
    // the blank line.
    if (c == '\n') endLine();
  }
  if (!word.empty()) flushWord();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void addText(WindowRef alert, const std::string& utf8, CGFloat top) {
  ControlRef text = NewView(ViewKind::staticText, alert, alert->root, HIRect{{kMargin, top}, {kAlertWidth - 2 * kMargin, 16}});
  CFStringRef string = CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
  SetControlData(text, 0, kControlStaticTextCFStringTag, sizeof string, &string);
  CFRelease(string);
}

ControlRef addButton(WindowRef alert, DialogItemIndex item, CFStringRef title, UInt32 command, CGFloat right,
                     CGFloat top) {
  ControlRef button = NewView(ViewKind::pushButton, alert, alert->root,
                              HIRect{{right - kButtonWidth, top}, {kButtonWidth, kButtonHeight}});
  ControlID id{FourCC("alrt"), item};
  SetControlID(button, &id);
  SetControlCommandID(button, command);
  SetControlTitleWithCFString(button, title);
  return button;
}

// What the alert's window is called on the desktop.
std::string titleOf(AlertType type) {
  switch (type) {
    case kAlertStopAlert: return "Kesmara: Error";
    case kAlertNoteAlert: return "Kesmara: Note";
    default: return "Kesmara: Warning";
  }
}

// The item a command of the alert's buttons stands for; 0 for others.
DialogItemIndex itemOfCommand(UInt32 command) {
  if (command == kHICommandOK) return kAlertStdAlertOKButton;
  if (command == kHICommandCancel) return kAlertStdAlertCancelButton;
  return 0;
}

struct RunningAlert {
  WindowRef window;
  DialogItemIndex hit;
};

OSStatus endOnButton(EventHandlerCallRef, EventRef event, void* userData) {
  auto* running = static_cast<RunningAlert*>(userData);
  // Item 0 doubles as "no button": such commands are left to other handlers, and running.hit stays
  // 0 until a real button is pressed.
  DialogItemIndex item = itemOfCommand(CommandIDOfEvent(event));
  if (item == 0) return eventNotHandledErr;
  running->hit = item;
  QuitAppModalLoopForWindow(running->window);
  return noErr;
}

// The caller owns the returned string and must release it.
CFStringRef utf8String(const std::string& macRoman) {
  return CFStringCreateWithCString(nullptr, MacRomanToUTF8(macRoman).c_str(), kCFStringEncodingUTF8);
}

// Shows the alert, runs its modal loop and disposes of it; the item hit,
// endedHit when the input ends first.
OSStatus runAlert(DialogRef alert, DialogItemIndex endedHit, DialogItemIndex* outItemHit) {
  if (!IsValidWindowPtr(alert)) return errInvalidWindowRef;
  RunningAlert running{alert, 0};
  EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
  // The handler keeps a pointer to running on this stack frame, so the alert is disposed of before
  // returning. Once the window has passed the check above, the caller's reference is spent, even
  // when this installation fails.
  if (OSStatus status = InstallEventHandler(GetWindowEventTarget(alert), endOnButton, 1, &process, &running, nullptr)) {
    DisposeWindow(alert);
    return status;
  }
  ShowWindow(alert);
  SelectWindow(alert);
  RunAppModalLoopForWindow(alert);
  DisposeWindow(alert);
  if (outItemHit) *outItemHit = running.hit != 0 ? running.hit : endedHit;
  return noErr;
}

// Shows a recorded alert through the toolkit.
int16 showAlertWindow(const RecordedAlert& shown) {
  CFStringRef message = utf8String(shown.message), explanation = utf8String(shown.explanation);
  DialogRef alert = nullptr;
  // Preset because a failed create or run leaves it unwritten; the answer is then the OK button.
  DialogItemIndex hit = kAlertStdAlertOKButton;
  if (CreateStandardAlert(kAlertCautionAlert, message, explanation, nullptr, &alert) == noErr)
    RunStandardAlert(alert, nullptr, &hit);
  CFRelease(message);
  CFRelease(explanation);
  return hit;
}

}  // namespace

OSStatus CreateStandardAlert(AlertType type, CFStringRef message, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert) {
  if (!message || !outAlert) return paramErr;
  // Checked before anything is created, so this return has nothing to release.
  if (!DrawingLibraryOpened()) return ioErr;
  std::vector<std::string> lines = wrapped(CFStringUTF8(message));
  size_t messageLines = lines.size();
  if (explanation)
    for (std::string& line : wrapped(CFStringUTF8(explanation))) lines.push_back(std::move(line));
  // One message line and two explanation lines give 3 * 17 + 8 = 59 of text, and a height of 20 +
  // 59 + 16 + 28 + 20 = 143.
  CGFloat textHeight = CGFloat(lines.size()) * kLineHeight + (explanation ? 8 : 0);
  CGFloat height = kMargin + textHeight + 16 + kButtonHeight + kMargin;
  WindowRef alert = NewToolboxWindow("", kMovableAlertWindowClass,
                                     HIRect{{(kToolboxScreenWidth - kAlertWidth) / 2, 160}, {kAlertWidth, height}});
  alert->title = titleOf(type);
  CGFloat top = kMargin;
  for (size_t i = 0; i < lines.size(); ++i, top += kLineHeight) {
    // The gap before the explanation's first line; it must equal the 8 counted in textHeight, or
    // the text would run closer to the buttons.
    if (i == messageLines) top += 8;
    addText(alert, lines[i], top);
  }
  // Buttons are placed from the right edge: OK spans 348 to 440, and Cancel, 12 further left,
  // spans 244 to 336.
  CGFloat buttonTop = height - kMargin - kButtonHeight, right = kAlertWidth - kMargin;
  CFStringRef okTitle = param && param->defaultText ? param->defaultText : CFSTR("OK");
  SetWindowDefaultButton(alert, addButton(alert, kAlertStdAlertOKButton, okTitle, kHICommandOK, right, buttonTop));
  if (param && param->cancelText)
    SetWindowCancelButton(alert, addButton(alert, kAlertStdAlertCancelButton, param->cancelText, kHICommandCancel,
                                           right - kButtonWidth - 12, buttonTop));
  *outAlert = alert;
  return noErr;
}

OSStatus RunStandardAlert(DialogRef alert, ModalFilterUPP, DialogItemIndex* outItemHit) {
  return runAlert(alert, kAlertStdAlertOKButton, outItemHit);
}

OSStatus RunStandardAlertOrCancel(DialogRef alert, DialogItemIndex* outItemHit) {
  return runAlert(alert, kAlertStdAlertCancelButton, outItemHit);
}

int16 StandardCautionAlert(const char* message, const char* explanation) {
  // Null texts become empty strings, so the record and the conversions below never see a null
  // pointer.
  RecordedAlert alert{message ? message : "", explanation ? explanation : ""};
  if (!quietAlerts) {
    std::fprintf(stderr, "Kesmara: %s\n", PrintableText(MacRomanToUTF8(alert.message)).c_str());
    if (!alert.explanation.empty())
      std::fprintf(stderr, "  %s\n", PrintableText(MacRomanToUTF8(alert.explanation)).c_str());
  }
  // Recorded before the window is shown, so the entry is already there while the alert's modal
  // loop runs.
  alerts().push_back(alert);
  return FrontNonFloatingWindow() ? showAlertWindow(alert) : kAlertStdAlertOKButton;
}

// This is the live list, not a copy: later alerts and ClearRecordedAlerts change what the caller's
// reference shows.
const std::vector<RecordedAlert>& RecordedAlerts() { return alerts(); }
void ClearRecordedAlerts() { alerts().clear(); }
void SetAlertsQuiet(bool quiet) { quietAlerts = quiet; }
