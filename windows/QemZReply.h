// The reply record of one running nib window.
//
// One per window: a local of the function that runs it, the about box's
// static reply, or Globals.progressReply for the progress window. The
// command handler reads and writes it while the window runs; result holds
// the exit code afterwards.
#pragma once

#include "platform/mactypes/MacTypes.h"
#include "platform/toolbox/ToolboxTypes.h"

struct Globals;

// Window modes.
constexpr int32 kDialogModeMain = 0;
constexpr int32 kDialogModeAboutSheet = 4;
constexpr int32 kDialogModeAlertoid = 6;
constexpr int32 kDialogModeProgress = 8;
constexpr int32 kDialogModeCloudDownload = 11;

// Exit codes.
constexpr int16 kDialogResultOK = 1;
constexpr int16 kDialogResultCancel = 2;
constexpr int16 kDialogResultUseCache = 3;
constexpr int16 kDialogResultWebButton = 5;

struct QemZReply {
  int16 result;       // 0 while the window runs, then its exit code
  WindowRef window;
  int32 chosenItem;   // cloud-download window: item 6..17 of the chosen source
  Globals* globals;
  DragSendDataUPP dragSendProc;              // main dialog only
  DragTrackingHandlerUPP dragTrackingHandler;
  DragReceiveHandlerUPP dragReceiveHandler;
  int32 dragKind;     // what a promised-file drag out of the window delivers
  EventLoopTimerRef typingTimer;             // main dialog only
  uint8 typingPending;  // a key was typed since the controls last went into the settings
  int32 mode;         // window mode
};
