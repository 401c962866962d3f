/*
 * Asks for a name and password in a modal window built from the nib text below, and copies both
 * out only when OK ended the loop. AskForSignIn zeroes the caller's buffers, builds the window,
 * hooks the command handler to it and runs the modal loop. The handler and AskForSignIn share one
 * SignInRun on the stack: the handler records which button was pressed and ends the loop. The
 * fields are then read, and the window is disposed of last.
 */
#include "platform/toolbox/SignInWindow.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/cf/MacRoman.h"
#include "platform/memory/Wipe.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Windows.h"

namespace {

// These numbers must match the "id" values in kSignInNib, since item() finds the controls by them.
constexpr int kPromptItem = 1, kNameItem = 2, kPasswordItem = 3;
constexpr size_t kShownHostBytes = 60;

const char kSignInNib[] = R"({"windows": {"sign in": {
  "class": 4, "title": "Sign in", "size": [420, 176], "default": "ok", "cancel": "cancel",
  "controls": [
    {"kind": "static", "id": 1, "frame": [20, 16, 380, 16], "text": ""},
    {"kind": "static", "frame": [20, 52, 84, 16], "text": "Name"},
    {"kind": "edit", "id": 2, "frame": [110, 48, 290, 22]},
    {"kind": "static", "frame": [20, 88, 84, 16], "text": "Password"},
    {"kind": "edit", "id": 3, "frame": [110, 84, 290, 22], "password": true},
    {"kind": "push", "name": "cancel", "title": "Cancel", "frame": [216, 132, 88, 28], "command": "not!"},
    {"kind": "push", "name": "ok", "title": "OK", "frame": [312, 132, 88, 28], "command": "ok  "}
  ]}}})";

ControlRef item(WindowRef window, int number) {
  ControlID id{FourCC("MVPP"), number};
  ControlRef control = nullptr;
  GetControlByID(window, &id, &control);
  return control;
}

// "The server HOST asks you to sign in." in Mac Roman; a host Mac Roman
// cannot hold, or a long one, is cut short.
std::string promptFor(const char* host) {
  std::string shown(host ? host : "");
  // An 80-byte host shows as its first 60 bytes and three dots, 63 bytes in all.
  if (shown.size() > kShownHostBytes) shown = shown.substr(0, kShownHostBytes) + "...";
  std::string macRoman;
  if (!UTF8ToMacRoman(shown, &macRoman)) macRoman = "?";
  return "The server " + macRoman + " asks you to sign in.";
}

WindowRef makeWindow(const char* host) {
  IBNibRef nib = nullptr;
  WindowRef window = nullptr;
  if (CreateNibReferenceFromText(kSignInNib, &nib) != noErr) return nullptr;
  CreateWindowFromNib(nib, CFSTR("sign in"), &window);
  // Released before the window is checked, so success and failure both give the nib back.
  DisposeNibReference(nib);
  if (!window) return nullptr;
  std::string prompt = promptFor(host);
  SetControlData(item(window, kPromptItem), kControlNoPart, kControlStaticTextTextTag, prompt.size(), prompt.data());
  return window;
}

struct SignInRun {
  WindowRef window = nullptr;
  bool confirmed = false;
};

OSStatus signInCommand(EventHandlerCallRef, EventRef event, void* userData) {
  auto* run = static_cast<SignInRun*>(userData);
  UInt32 command = CommandIDOfEvent(event);
  // Commands other than the two buttons' are declined, so that other handlers can still take them.
  if (command != kHICommandOK && command != kHICommandCancel) return eventNotHandledErr;
  run->confirmed = command == kHICommandOK;
  QuitAppModalLoopForWindow(run->window);
  return noErr;
}

// The field's clear text (tag 'pass' answers it for the password field,
// 'text' for the name) into out as UTF-8; every copy on the way is wiped.
void takeField(ControlRef field, OSType tag, char (&out)[kSignInTextBytes]) {
  char macRoman[256] = {};
  size_t size = 0;
  GetControlData(field, kControlNoPart, tag, sizeof macRoman - 1, macRoman, &size);
  std::string utf8 = MacRomanToUTF8(std::string_view(macRoman, std::min(size, sizeof macRoman - 1)));
  // No terminator is written here: the copy stops at 767 bytes, and the last byte is still zero
  // because AskForSignIn cleared the buffer first.
  std::memcpy(out, utf8.data(), std::min(utf8.size(), kSignInTextBytes - 1));
  WipeString(&utf8);
  WipeBytes(macRoman, sizeof macRoman);
}

}  // namespace

SignInAnswer AskForSignIn(const char* host, char (&name)[kSignInTextBytes], char (&password)[kSignInTextBytes]) {
  // Cleared before the first early return, so that every answer but given leaves zeros behind.
  WipeBytes(name, kSignInTextBytes);
  WipeBytes(password, kSignInTextBytes);
  if (InputEnded()) return SignInAnswer::nobodyToAsk;
  SignInRun run;
  run.window = makeWindow(host);
  if (!run.window) return SignInAnswer::nobodyToAsk;
  EventTypeSpec command{kEventClassCommand, kEventCommandProcess};
  InstallEventHandler(GetWindowEventTarget(run.window), signInCommand, 1, &command, &run, nullptr);
  ShowWindow(run.window);
  SelectWindow(run.window);
  SetKeyboardFocus(run.window, item(run.window, kNameItem), kControlFocusNextPart);
  // Both tests are needed: Cancel quits the loop through the same call as OK and differs only in
  // confirmed.
  bool answered = RunAppModalLoopForWindow(run.window) == noErr && run.confirmed;
  if (answered) {
    // The fields must be read while the window still exists, hence before DisposeWindow.
    takeField(item(run.window, kNameItem), kControlEditTextTextTag, name);
    takeField(item(run.window, kPasswordItem), kControlEditTextPasswordTag, password);
  }
  DisposeWindow(run.window);
  return answered ? SignInAnswer::given : SignInAnswer::cancelled;
}
