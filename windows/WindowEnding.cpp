/*
 * Turns a command event into the end of a running window. The installer passes the reply as the
 * handler's user data; the handler maps the command to an exit code, and EndNibWindow stores it
 * and picks the teardown by window class. The reply must therefore outlive the installed handler.
 */
#include "windows/WindowEnding.h"

#include <iterator>

#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Windows.h"

namespace {

const EventTypeSpec kCommandEvents[] = {{kEventClassCommand, kEventCommandProcess}};

OSStatus plainOKCancelHandler(EventHandlerCallRef, EventRef event, void* userData) {
  auto* reply = static_cast<QemZReply*>(userData);
  HICommandExtended command{};
  // A nonzero status means no command could be read, so the event is passed on.
  if (!reply ||
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command))
    return eventNotHandledErr;
  if (command.commandID != kHICommandOK && command.commandID != kHICommandCancel) return eventNotHandledErr;
  EndNibWindow(reply, command.commandID == kHICommandOK ? kDialogResultOK : kDialogResultCancel);
  return noErr;
}

}  // namespace

void EndNibWindow(QemZReply* reply, int16 result) {
  // Stored before the teardown, so the code is already there when the modal loop returns.
  reply->result = result;
  WindowRef window = reply->window;
  WindowClass windowClass = 0;
  GetWindowClass(window, &windowClass);
  if (windowClass == kSheetWindowClass || windowClass == kSheetAlertWindowClass) {
    HideSheetWindow(window);
    DisposeWindow(window);
    // The window is disposed of, so the old reference would dangle.
    reply->window = nullptr;
  } else {
    QuitAppModalLoopForWindow(window);
  }
}

void StartNibWindowReply(WindowRef window, QemZReply* reply, int32 mode) {
  if (!reply) return;
  reply->window = window;
  reply->result = 0;
  reply->mode = mode;
}

void InstallPlainOKCancelHandler(WindowRef window, QemZReply* reply, int32 mode) {
  StartNibWindowReply(window, reply, mode);
  // Created once on the first call and shared by every window; the reply tells them apart.
  static EventHandlerUPP const sPlainOKCancelHandlerUPP = NewEventHandlerUPP(plainOKCancelHandler);
  InstallEventHandler(GetWindowEventTarget(window), sPlainOKCancelHandlerUPP, std::size(kCommandEvents),
                      kCommandEvents, reply, nullptr);
}
