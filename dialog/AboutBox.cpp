/*
 * Shows the about box as a sheet over a parent or as a modal window, and the quick-info window as
 * a modal one. The sheet outlives the call that shows it, so its reply is kept at file level, and
 * a non-null window there marks a sheet for CloseAboutSheet to take down.
 */
#include "dialog/AboutBox.h"

#include "dialog/CommandDispatch.h"
#include "dialog/ControlAssociations.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "windows/NibWindows.h"

namespace {

QemZReply about_reply;

}  // namespace

int ShowAboutBox(WindowRef parent) {
  if (parent) {
    // The single reply can track one window, so an earlier sheet goes first.
    CloseAboutSheet();
    CFBundleRef bundle = CreateMVBundle();
    if (!bundle) return 1;
    if (WindowRef sheet = CreateKesmaWindow(bundle, "aboutsheet")) {
      ShowSheetWindow(sheet, parent);
      InstallOKCancelWindowEventHandler(sheet, &about_reply, kDialogModeAboutSheet);
      SetThemeCursor(kThemeArrowCursor);
      return 0;
    }
  }
  ShowTarvelAlertoid("about", &about_reply);
  // Left set, it would make CloseAboutSheet dispose the window a second time.
  about_reply.window = nullptr;  // disposed by the modal run
  return about_reply.result;
}

void ShowTarvelAlertoid(const char* name, QemZReply* reply) {
  if (!name || !reply) return;
  WindowRef window = CreateKesmaWindow(CreateMVBundle(), name);
  if (!window) return;
  InstallOKCancelWindowEventHandler(window, reply, kDialogModeAlertoid);
  ShowWindow(window);
  SelectWindow(window);
  SetThemeCursor(kThemeArrowCursor);
  RunAppModalLoopForWindow(window);
  DisposeWindow(window);
}

void CloseAboutSheet() {
  if (!about_reply.window) return;
  HideSheetWindow(about_reply.window);
  DisposeWindow(about_reply.window);
  about_reply.window = nullptr;
}

void MacAboutMordavine(Globals*, WindowRef window, int16 item) {
  if (item == kItemAbout) {
    ShowAboutBox(window);
  } else if (item == kItemInfo) {
    // A local record is enough here, because the modal run ends before it goes out of scope.
    QemZReply reply{};
    ShowTarvelAlertoid("quickinfo", &reply);
  }
}
