#include "dialog/DialogRunner.h"

#include "dialog/AboutBox.h"
#include "dialog/CommandDispatch.h"
#include "dialog/ControlAssociations.h"
#include "dialog/DialogSetup.h"
#include "dialog/FileDrops.h"
#include "dialog/MemoryDots.h"
#include "dialog/PreviewRefresh.h"
#include "dialog/PreviewWindowHandlers.h"
#include "dialog/SettingsTransfer.h"
#include "dialog/SliderTyping.h"
#include "dialog/controls/ControlClasses.h"
#include "files/PresetPreview.h"
#include "platform/mactypes/MacErrors.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "platform/urlaccess/URLAccess.h"
#include "windows/DialogItems.h"
#include "windows/NibWindows.h"

namespace {

// Size's number box, the first number box of the window: it has the keys
// when the dialog opens, so Tab and typing work from the start.
constexpr int16 kItemFirstNumberBox = 86;

// Shows the prepared window and runs it until its handler ends it; the
// exit code.
int16 runMainWindow(WindowRef window, Globals* globals, QemZReply* reply) {
  ShowWindow(window);
  SelectWindow(window);
  SetKeyboardFocus(window, GetTarvelItem(window, kItemFirstNumberBox), kControlFocusNextPart);
  int16 item = kItemPreview;
  bool refresh = false;
  MacGrabParmsDoPreview(globals, window, &item, &refresh);
  ShowControl(GetTarvelItem(window, kItemMemoryGroup));
  StashFirstMemdot(globals, window);
  SetThemeCursor(kThemeArrowCursor);
  RunAppModalLoopForWindow(window);
  // OK, or the input's end, within a second of typing: take the typed value.
  if (reply->result != kDialogResultCancel && reply->result != kDialogResultWebButton) {
    CatchUpWithTyping(reply);
    // The settings cached at OK carry the planet the preview shows.
    if (globals->previewShown) Build_preview(globals);
  }
  return reply->result;
}

// The dialog's outcome decides the run, not what a render or an export
// inside it left in the result: a cancelled export is forgotten, any other
// error is reported and cleared, and Cancel alone ends the run.
void applyOutcome(Globals* globals, int16 exitCode, const TParameters& cancelCopy) {
  if (globals->result == resultUserCancelled)
    globals->result = noErr;
  else
    CopeWithDialogRenderError(globals);
  if (exitCode == kDialogResultCancel) {
    globals->dialogOutcome = kDialogOutcomeCancelled;
    UnFerreting(&cancelCopy, globals);
    globals->result = resultUserCancelled;
  } else if (exitCode == kDialogResultWebButton) {
    globals->dialogOutcome = kDialogOutcomeWebPage;
    globals->result = resultUserCancelled;
  }
}

}  // namespace

void PromptUserForInput(Globals* globals) {
  TParameters* p = ParametersOf(globals);
  if (!p) return;
  QemZReply reply{};
  reply.globals = globals;
  p->renderMode = renderDialogPreview;
  TParameters cancelCopy{};
  Ferreting(&cancelCopy, globals);

  // The nib's balls, dial, swatches and drag button are made from these
  // classes, so they are registered before the window and kept until it is
  // gone.
  ControlClasses classes{};
  if (OSStatus err = RegisterControlClasses(&classes); err != noErr) {
    UnregisterControlClasses(&classes);
    globals->result = static_cast<int16>(err);
    return;
  }
  CFBundleRef bundle = CreateMVBundle();
  WindowRef window = CreateKesmaWindow(bundle, "xparams");
  if (!window) {
    // Without its window the run must not render as if OK had been pressed.
    UnregisterControlClasses(&classes);
    globals->result = resNotFound;
    return;
  }
  HideWindow(window);
  InstallOKCancelWindowEventHandler(window, &reply, kDialogModeMain);
  InstallProxyCursorWindowEventHandler(window, &reply);
  InstallProxyResizeWindowEventHandler(window, &reply);
  PerformMacGUITarvelSetup(window, globals, &reply, bundle);
  InstallDialogDragAndDrop(window, &reply);
  int16 exitCode = runMainWindow(window, globals, &reply);

  CloseAboutSheet();
  RemoveDialogDragAndDrop(window, &reply);
  TearDownMacGUITarvel(window, globals, &reply);
  DisposeWindow(window);
  UnregisterControlClasses(&classes);
  globals->dialogWindow = nullptr;
  // Sign-ins the user gave for cloud downloads last for this run only.
  URLAccessForgetSignIns();
  applyOutcome(globals, exitCode, cancelCopy);
}
