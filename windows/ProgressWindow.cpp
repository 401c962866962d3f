#include "windows/ProgressWindow.h"

#include <algorithm>
#include <cstdint>

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "windows/DialogItems.h"
#include "windows/NibWindows.h"
#include "windows/WindowEnding.h"

void CreateMondoProgressWindow(Globals* globals) {
  // A modal window would hold a drag that still follows the hand (a file
  // made for it while the button is down) where it is.
  if (DragFollowsTheHand()) return;
  WindowRef window = CreateKesmaWindow(CreateMVBundle(), "progress");
  if (!window) return;
  globals->progressReply = QemZReply{};
  globals->progressReply.globals = globals;
  InstallPlainOKCancelHandler(window, &globals->progressReply, kDialogModeProgress);
  ShowWindow(window);
  BringToFront(window);
  SetWindowCancelButton(window, GetTarvelItem(window, kItemProgressCancel));
  SetUserFocusWindow(window);
  ChangeWindowAttributes(window, kWindowStandardHandlerAttribute, 0);
  SetThemeCursor(kThemeArrowCursor);
  BeginAppModalStateForWindow(window);
  globals->progressWindow = window;
}

void MondoProgressUpdate(Globals* globals, int32 done, int32 total, int32 passes) {
  if (!globals->progressWindow || total <= 0 || passes <= 0) return;
  // Wide arithmetic: the product of rows and passes may leave 32 bits.
  int64_t value = (int64_t(done) + int64_t(total) * globals->passIndex) * 1000 / (int64_t(total) * passes);
  SetControlValue_tarvel(globals->progressWindow, kItemProgressBar, int16(std::clamp<int64_t>(value, -32768, 32767)));
}

void MondoProgressShowCancelling(Globals* globals) {
  // An export renders into pyramids, whose progress report is this window's.
  MondoProgressUpdate(globals, 100, 100, 1);
  if (globals->progressWindow) set_statictext_tarvel(globals->progressWindow, kItemProgressText, "Cancelling...");
}

void DestroyMondoProgress(Globals* globals) {
  WindowRef window = globals->progressWindow;
  if (!window) return;
  EndAppModalStateForWindow(window);
  DisposeWindow(window);
  globals->progressWindow = nullptr;
}

bool ProgressWindowCancelled(const Globals* globals) {
  return globals->progressWindow && globals->progressReply.result == kDialogResultCancel;
}
