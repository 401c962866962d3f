// The drag core of the toolkit: drags with items and flavours, their image,
// tracking with the mouse over windows and views, and the drop.
//
// A drag holds items in the order they were first named, each with its
// flavours in the order they were added; flavour data is copied in and out.
// While TrackDrag runs, the view under the mouse that has drag tracking
// enabled hears drag enter, within and leave events and, on the release,
// the receive event when it said it would accept the drop; the window under
// the mouse hears its tracking handlers (enter, in, leave) and, when no
// view took the drop, its receive handlers. Drag references are reused once
// disposed, as the platform's are: a reference names a drag only while it
// lives, and whoever made a drag disposes of it. Promised flavours (a send
// procedure filling data on request) are not made here.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/quickdraw/QDOffscreen.h"
#include "platform/toolbox/ToolboxTypes.h"

using Size = long;
using DragImageFlags = UInt32;
constexpr DragImageFlags kDragStandardTranslucency = 0;
constexpr DragImageFlags kDragDarkerTranslucency = 1;
constexpr DragImageFlags kDragOpaqueTranslucency = 3;

constexpr DragTrackingMessage kDragTrackingEnterWindow = 2;
constexpr DragTrackingMessage kDragTrackingInWindow = 3;
constexpr DragTrackingMessage kDragTrackingLeaveWindow = 4;

// The old-style event record a drag starts from.
struct EventRecord {
  UInt16 what;  // 1: mouse down
  UInt32 message;
  UInt32 when;  // ticks
  Point where;  // global
  UInt16 modifiers;
};
constexpr UInt16 mouseDown = 1;
// A mouse or control-track event as a mouse-down record at the mouse's
// global position; false for any other event.
Boolean ConvertEventRefToEventRecord(EventRef event, EventRecord* outRecord);

OSErr NewDrag(DragRef* outDrag);
OSErr DisposeDrag(DragRef drag);

// Adds a flavour to an item (made when new); duplicateFlavorErr when the
// item already has that flavour.
OSErr AddDragItemFlavor(DragRef drag, DragItemRef item, FlavorType type, const void* data, Size size,
                        FlavorFlags flags);
// Replaces the flavour's data from offset on, growing it as needed.
OSErr SetDragItemFlavorData(DragRef drag, DragItemRef item, FlavorType type, const void* data, Size size,
                            UInt32 offset);

OSErr CountDragItems(DragRef drag, UInt16* outCount);
// Items and flavours are counted from 1.
OSErr GetDragItemReferenceNumber(DragRef drag, UInt16 index, DragItemRef* outItem);
OSErr CountDragItemFlavors(DragRef drag, DragItemRef item, UInt16* outCount);
OSErr GetFlavorType(DragRef drag, DragItemRef item, UInt16 index, FlavorType* outType);
OSErr GetFlavorFlags(DragRef drag, DragItemRef item, FlavorType type, FlavorFlags* outFlags);
OSErr GetFlavorDataSize(DragRef drag, DragItemRef item, FlavorType type, Size* outSize);
// Copies up to *ioSize bytes from offset on; *ioSize becomes the count copied.
OSErr GetFlavorData(DragRef drag, DragItemRef item, FlavorType type, void* buffer, Size* ioSize, UInt32 offset);

// The picture that follows the mouse: the pixel map's pixels are copied;
// offset is where the image's top-left corner lies, in global coordinates,
// when the drag starts.
OSErr SetDragImage(DragRef drag, PixMapHandle image, RgnHandle mask, Point offset, DragImageFlags flags);

// Follows the mouse until the button comes up, then drops. noErr when a
// view or window took the drop, userCanceledErr otherwise.
OSErr TrackDrag(DragRef drag, const EventRecord* startEvent, RgnHandle dragRegion);
// Where the mouse is during tracking, or was at the drop, in global
// coordinates (both points: nothing pins the mouse here).
OSErr GetDragMouse(DragRef drag, Point* outMouse, Point* outGlobalPinnedMouse);

OSErr InstallTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window, void* refCon);
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window);
OSErr InstallReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window, void* refCon);
OSErr RemoveReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window);

// For tests: the drag image as 32-bit premultiplied ARGB pixels (empty when
// none was set), its size and offset.
struct DragImagePixels {
  std::vector<uint32_t> pixels;
  int width, height;
  Point offset;
  DragImageFlags flags;
};
OSErr GetDragImagePixels(DragRef drag, DragImagePixels* outImage);
int LiveDragCount();
// Inside the toolkit: a window going away takes its handlers with it.
void ForgetWindowDragHandlers(WindowRef window);
