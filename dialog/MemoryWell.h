// The memory well "com.mordavine.memorywell" (dialog item 119): a plain
// event handler on the base view class, registered while the main dialog
// is up.
//
// The well draws a theme well with the picture kept in its 'BUTT' property
// (the shown memory dot's 88 x 88 thumbnail) centred in it; a drag holding
// a preset file hovering over it lights it (pressed well and focus ring)
// until it leaves or is dropped. What a drag holds, what a drop does and
// the drag of a dot's file out of the well belong to the dialog's drag and
// drop, which installs them (MemorywellDragProcs); until then the well
// accepts no drop and starts no drag, and a click sends its command (119).
// Each well keeps a MemoryWellData, freed when the view goes.
#pragma once

#include "core/Globals.h"

// The drag-and-drop operations the well calls; null members do nothing.
struct MemorywellDragProcs {
  bool (*holdsPreset)(DragRef drag);                      // the drag holds a preset file
  void (*receiveDrop)(HIViewRef well, DragRef drag);      // a drop on the well
  OSStatus (*dragOut)(EventRef track, HIViewRef well);    // the shown dot's file dragged out
};
void SetMemorywellDragProcs(const MemorywellDragProcs& procs);

OSStatus RegisterMemorywellEventHandlerCustomView(HIObjectClassRef* classRef);
OSStatus MemorywellEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
// The track: a drag out of the well while a dot is shown and the mouse
// moves; otherwise not handled, so the standard tracking sends item 119.
OSStatus Track_memorywell(EventRef event, HIViewRef well);
