// Preset files dropped into the main dialog: on the window they replace the
// current settings; on the memory well they are stored in empty memory
// dots. Also the window's drag handlers and the set-up that wires the
// dialog's drags (well, drag button, window) together.
//
// A file is a preset when its type is the preset type or its extension
// holds ".q1q" in any letter case. Of a drag's items only those with a file
// ('hfs ') flavour count; the first of them decides alone. A preset that
// cannot be read (missing, unreadable, shorter than its version word)
// changes nothing and is reported in an alert. A preset dropped on the
// window also becomes the preset name, as every load does.
#pragma once

#include "core/Globals.h"
#include "windows/QemZReply.h"

// The files the drag carries, from item n (below 1: 1) on: true and the
// file when the first item with a file flavour holds a preset.
bool GetNthPresetFileFromDrag(DragRef drag, int32 n, FSRef* file);
bool DragRefContainsAtLeastOnePreset(DragRef drag);

// Stores the drag's presets in the empty memory dots, in order.
void HandleDropInMemorywell(HIViewRef well, DragRef drag);

OSErr MyWindowDragTrackingHandler(DragTrackingMessage message, WindowRef window, void* refCon, DragRef drag);
OSErr MyWindowDragReceiveHandler(WindowRef window, void* refCon, DragRef drag);
// Install the window's handlers with the reply as reference and record them
// in the reply; the platform's status.
OSErr InstallMyWindowDragTrackingHandler(WindowRef window, QemZReply* reply);
OSErr InstallMyWindowDragReceiveHandler(WindowRef window, QemZReply* reply);

// The dialog's drag and drop while the main window is up: the send
// procedure in the reply, the window's handlers, the well's and the drag
// button's drags; RemoveDialogDragAndDrop undoes it all.
void InstallDialogDragAndDrop(WindowRef window, QemZReply* reply);
void RemoveDialogDragAndDrop(WindowRef window, QemZReply* reply);
