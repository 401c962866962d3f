// Ending a window made from the nib while it runs.
//
// A sheet is hidden and disposed of at once (its reply then names no
// window); any other window's modal loop is asked to end, and the function
// that runs it disposes of it. The exit code goes into the reply.
// The plain OK / Cancel handler serves windows that have no commands of
// their own: OK ends with exit code 1, Cancel with 2; every other event is
// answered eventNotHandledErr.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"
#include "windows/QemZReply.h"

void EndNibWindow(QemZReply* reply, int16 result);

// Readies the reply for a window about to run: its window and mode, no exit
// code yet. Nothing for a null reply.
void StartNibWindowReply(WindowRef window, QemZReply* reply, int32 mode);

// Installs the plain OK / Cancel handler on the window with the reply,
// which it resets (window, no result yet, the mode).
void InstallPlainOKCancelHandler(WindowRef window, QemZReply* reply, int32 mode);
