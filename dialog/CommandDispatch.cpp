/*
 * Routes the commands of the nib windows to the code that carries them out. One handler serves
 * these windows, with the window's QemZReply as its user data and the reply's mode deciding what a
 * command means. OK, Cancel and the web button end the window; a numeric command goes to the cloud
 * window or through the main dialog's chain of parameter handlers, which share one refresh flag.
 * Typing in a focused control comes in separately, through KeyboardControlEventHandler.
 */
#include "dialog/CommandDispatch.h"

#include "dialog/AboutBox.h"
#include "dialog/CloudWindow.h"
#include "dialog/ControlAssociations.h"
#include "dialog/FactoryCommand.h"
#include "dialog/MemoryDots.h"
#include "dialog/PresetFolderRebuild.h"
#include "dialog/PreviewRefresh.h"
#include "dialog/PreviewWindowHandlers.h"
#include "dialog/RandomSettings.h"
#include "dialog/SliderTyping.h"
#include "dialog/Undo.h"
#include "dialog/ZoomButtons.h"
#include "files/HandOff.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "windows/WindowEnding.h"

namespace {

constexpr UInt32 kDialogEventClass = FourCC("QRVZ");
constexpr UInt32 kDialogEventKeyboard = FourCC("KEYb");

const EventTypeSpec kOKCancelEvents[] = {{kEventClassCommand, kEventCommandProcess},
                                         {kDialogEventClass, kDialogEventKeyboard}};

UInt32 modifiersOf(EventRef event) {
  UInt32 modifiers = 0;
  // A non-zero status means the event carries no modifiers, which counts as no keys held.
  if (GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers))
    return 0;
  return modifiers;
}

// Controls into settings and the preview rendered again; a typed change
// still waiting for the typing timer is taken now and recorded as a change
// of its own (an undo step, the current memory dot merely full).
void refreshPreview(QemZReply* reply) {
  // Stays 0 for a plain refresh; a typed change replaces it, so the undo step and the render both
  // get kItemTypedChange.
  int16 item = 0;
  bool refreshFlag = true;
  if (TakePendingTyping(reply)) {
    item = kItemTypedChange;
    UndoMe(reply->globals, reply->window, item, &refreshFlag);
  }
  MacGrabParmsDoPreview(reply->globals, reply->window, &item, &refreshFlag);
  StandbyCursorForTarvelGUI(reply->window, false);
}

OSStatus refresh(QemZReply* reply) {
  // In other modes the command is left for further handlers.
  if (reply->mode != kDialogModeMain) return eventNotHandledErr;
  refreshPreview(reply);
  return noErr;
}

// The main dialog's numeric command for item N: each parameter handler acts
// on the items it knows and may ask for a refresh.
void runParameterHandlers(QemZReply* reply, EventRef event, int16 item) {
  // A number typed just before is its own change, done before this one.
  if (reply->typingPending) refreshPreview(reply);
  Globals* globals = reply->globals;
  WindowRef window = reply->window;
  reply->result = item;
  UInt32 modifiers = modifiersOf(event);
  // Stored before the handlers run, because they get globals but not the event.
  globals->optionKeyDown = (modifiers & optionKey) != 0;
  globals->controlKeyDown = (modifiers & controlKey) != 0;

  // Each handler can only ask for a refresh through this flag, so one command renders the preview
  // once at the end, however many handlers ask.
  bool refreshFlag = false;
  Handle3Zoomers(globals, window, item, &refreshFlag);
  if (item == kItemWebPage && (modifiers & optionKey)) {
    fix_all_previews(globals, window);
    // Item 0 keeps the remaining handlers from acting on the web page button and skips the undo
    // step below.
    item = 0;
  }
  RandomizeIt(globals, window, item, &refreshFlag);
  RandomSeedIt(globals, window, item, &refreshFlag);
  MagicSwatches(globals, window, item, &refreshFlag);
  MacAboutMordavine(globals, window, item);
  Factory(globals, window, item, &refreshFlag);
  MagicClouds(globals, window, item, &refreshFlag);
  SaveAndLoad_core(globals, window, item, &refreshFlag);
  MaybeFixZoomers(window, globals);
  if (MagicProvocation(item, globals)) refreshFlag = true;
  // Comes after the handlers have acted and before the render, and can still ask for a refresh
  // through the flag.
  if (item != 0) UndoMe(globals, window, item, &refreshFlag);
  if (refreshFlag) {
    MacGrabParmsDoPreview(globals, window, &item, &refreshFlag);
    refreshFlag = false;
    StandbyCursorForTarvelGUI(window, false);
  }
}

OSStatus handleCommand(QemZReply* reply, EventRef event, UInt32 command) {
  switch (command) {
    case kHICommandOK:
      // A number typed just before OK must be taken while the window still exists; Cancel skips
      // this.
      if (reply->mode == kDialogModeMain) CatchUpWithTyping(reply);
      EndNibWindow(reply, kDialogResultOK);
      return noErr;
    case kHICommandCancel:
      EndNibWindow(reply, kDialogResultCancel);
      return noErr;
    case kCommandWebButton:
      EndNibWindow(reply, kDialogResultWebButton);
      SendUserToMVHomePage();
      return noErr;
    case kCommandDeveloper: return noErr;
    case kCommandRefresh: return refresh(reply);
    default: break;
  }
  int16 item = 0;
  if (!ExtractANumberFromTheCommand(command, &item)) return eventNotHandledErr;
  // Item numbers overlap between windows: 17 is the last source radio here but the cloud button in
  // the main dialog. The mode test that follows keeps a cloud window item away from the main
  // handlers.
  if (reply->mode == kDialogModeCloudDownload) HandleDownloadCloudsEvents_zoink(reply, item);
  if (reply->mode != kDialogModeMain) return eventNotHandledErr;
  runParameterHandlers(reply, event, item);
  // Reported as not handled even though the item was acted on, so the event still travels on to
  // other handlers.
  return eventNotHandledErr;
}

}  // namespace

// The handler keeps the reply pointer, so the record must live as long as the window. Modal
// callers can use a local one; the about sheet needs one that outlasts the call.
void InstallOKCancelWindowEventHandler(WindowRef window, QemZReply* reply, int32 mode) {
  StartNibWindowReply(window, reply, mode);
  // Made once, on the first install, and shared by the windows that follow.
  static EventHandlerUPP const sOKCancelWindowEventHandlerUPP = NewEventHandlerUPP(OKCancelWindowEventHandler);
  InstallEventHandler(GetWindowEventTarget(window), sOKCancelWindowEventHandlerUPP, std::size(kOKCancelEvents),
                      kOKCancelEvents, reply, nullptr);
}

OSStatus OKCancelWindowEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
  auto* reply = static_cast<QemZReply*>(userData);
  // These events are registered for but passed on untouched, before the user data is looked at.
  if (GetEventClass(event) == kDialogEventClass && GetEventKind(event) == kDialogEventKeyboard)
    return eventNotHandledErr;
  HICommandExtended command{};
  if (!reply ||
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command))
    return eventNotHandledErr;
  return handleCommand(reply, event, command.commandID);
}

OSStatus KeyboardControlEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData) {
  auto* reply = static_cast<QemZReply*>(userData);
  ControlRef focus = nullptr;
  UInt32 commandID = 0;
  if (!reply || GetKeyboardFocus(reply->window, &focus) != noErr || !focus ||
      GetControlCommandID(focus, &commandID) != noErr)
    return eventNotHandledErr;
  // The control gets the key first, so the edit field already holds the new text when the slider
  // code looks at it.
  CallNextEventHandler(callRef, event);
  MaybeCopeWithSlidersEditField(reply, commandID);
  return eventNotHandledErr;
}
