/*
 * Puts up a standard caution alert or a named nib window and returns once the user has dismissed
 * it.
 */
#include "dialog/Alerts.h"

#include "dialog/CommandDispatch.h"
#include "dialog/NibWindows.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/StandardAlert.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"

int16 ShowOSAlertoid(const char* message, const char* explanation) {
  return StandardCautionAlert(message, explanation);
}

void ShowTarvelAlertoid(const char* name, QemZReply* reply) {
  if (!name || !reply) return;
  WindowRef window = CreateKesmaWindow(CreateMVBundle(), name);
  if (!window) return;
  InstallOKCancelWindowEventHandler(window, reply, kDialogModeAlertoid);
  ShowWindow(window);
  SelectWindow(window);
  SetThemeCursor(kThemeArrowCursor);
  // The command handler writes to the reply while this loop runs, so the record must outlive it.
  RunAppModalLoopForWindow(window);
  DisposeWindow(window);
}
