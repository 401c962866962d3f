/*
 * Runs one nib window modally and reports how its loop ended. RunMainDialogWindow sets up any
 * script input first, makes the window, runs it, then resets the toolbox. While the loop runs, a
 * command handler records the button in a RunningWindow shared with runWindow and stops the loop,
 * after which runWindow copies the outcome out and takes any screenshot.
 */
#include "host/MainDialogWindow.h"

#include "platform/cf/CFBundle.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/WindowDrawing.h"
#include "platform/toolbox/Windows.h"

namespace {

// Lives on runWindow's stack and reaches the handler as a bare pointer, so it must outlast every
// command the handler can receive.
struct RunningWindow {
  WindowRef window;
  DialogOutcome outcome;
};

// Ends the modal loop on OK and Cancel; every other command is left to the
// standard handling.
OSStatus endOnOKOrCancel(EventHandlerCallRef, EventRef event, void* userData) {
  auto* running = static_cast<RunningWindow*>(userData);
  UInt32 command = CommandIDOfEvent(event);
  if (command == kHICommandOK) running->outcome = DialogOutcome::ok;
  else if (command == kHICommandCancel) running->outcome = DialogOutcome::cancel;
  else return eventNotHandledErr;
  QuitAppModalLoopForWindow(running->window);
  return noErr;
}

std::string resourcesFolder(const std::string& bundle) {
  // An empty answer means the argument is taken as the bundle folder itself.
  std::string folder = BundleFolderOfModule(bundle);
  return (folder.empty() ? bundle : folder) + "/Contents/Resources";
}

WindowRef makeMainWindow(const std::string& bundle, std::string* error) {
  IBNibRef nib = nullptr;
  WindowRef window = nullptr;
  std::string folder = resourcesFolder(bundle);
  OSStatus status = CreateNibReferenceFromFolder(folder, CFSTR("kesma"), &nib);
  if (status == noErr) {
    status = CreateWindowFromNib(nib, CFSTR("xparams"), &window);
    // The window does not need the nib reference once made, so it is released whether or not the
    // making succeeded.
    DisposeNibReference(nib);
  }
  if (status != noErr)
    *error = "cannot make the window xparams from " + folder + "/kesma.nib (error " + std::to_string(status) + ")";
  return window;
}

bool runWindow(WindowRef window, const MainDialogRequest& request, DialogOutcome* outcome, std::string* error) {
  // inputEnded stands unless the handler replaces it, so a loop that stops without OK or Cancel is
  // reported as such.
  RunningWindow running{window, DialogOutcome::inputEnded};
  EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
  if (OSStatus status = InstallEventHandler(GetWindowEventTarget(window), endOnOKOrCancel, 1, &process, &running,
                                           nullptr)) {
    *error = "cannot watch the window's buttons (error " + std::to_string(status) + ")";
    return false;
  }
  ShowWindow(window);
  SelectWindow(window);
  SetThemeCursor(kThemeArrowCursor);
  RunAppModalLoopForWindow(window);
  *outcome = running.outcome;
  // The outcome is already stored here, so it is set even when the picture fails and false is
  // returned.
  if (request.screenshot && SaveWindowScreenshot(window, request.screenshot->c_str()) != noErr) {
    *error = "cannot write the picture " + *request.screenshot;
    return false;
  }
  return true;
}

}  // namespace

bool RunMainDialogWindow(const MainDialogRequest& request, DialogOutcome* outcome, std::string* error) {
  if (request.script && !ToolboxUseHeadlessScriptFile(*request.script, error)) return false;
  WindowRef window = makeMainWindow(request.bundle, error);
  bool ran = window && runWindow(window, request, outcome, error);
  ToolboxReset();
  return ran;
}
