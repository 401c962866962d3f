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
// lives, and whoever made a drag disposes of it.
//
// Outside the windows lies the desktop's file manager (DragDesktop.cpp): a
// drag that ends there over a folder (the back end says which) has its
// promised files made: for each item with a 'phfs' flavour the drag's send
// procedure is asked for the promised flavour, with the folder as the drop
// location. Files of the desktop dropped on a window, or dragged over the
// windows by another program, arrive as drags of one item a file with an
// 'hfs ' flavour (DesktopDrops.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files/FileTypes.h"
#include "platform/quickdraw/QDOffscreen.h"
#include "platform/services/OpenScripting.h"
#include "platform/toolbox/ToolboxTypes.h"

constexpr FlavorType flavorTypeHFS = FourCC("hfs ");
constexpr FlavorType flavorTypePromiseHFS = FourCC("phfs");
constexpr FlavorType kDragPromisedFlavor = FourCC("fssP");
constexpr FlavorFlags flavorSenderOnly = 0x0001;
constexpr FlavorFlags flavorNotSaved = 0x0004;

// The 14 bytes of a 'phfs' flavour: the promised file's type and creator,
// its Finder flags and the flavour that will carry its FSSpec.
#pragma pack(push, 2)
struct PromiseHFSFlavor {
  OSType fileType;
  OSType fileCreator;
  UInt16 fdFlags;
  FlavorType promisedFlavor;
};
// The 80 bytes of an 'hfs ' flavour: a file's type, creator, Finder flags
// and classic reference.
struct HFSFlavor {
  OSType fileType;
  OSType fileCreator;
  UInt16 fdFlags;
  FSSpec fileSpec;
};
#pragma pack(pop)
static_assert(sizeof(PromiseHFSFlavor) == 14, "a promise flavour is 14 bytes");
static_assert(sizeof(HFSFlavor) == 80, "an HFS flavour is 80 bytes");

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

// The procedure asked for a flavour's data when a receiver needs it (the
// promised flavour of a file promise); null asks nothing.
OSErr SetDragSendProc(DragRef drag, DragSendDataUPP proc, void* refCon);
// Where the drag was dropped: an alias (typeAlias) to the desktop's folder
// for a drag that ended over one, else a null descriptor.
OSErr GetDropLocation(DragRef drag, AEDesc* dropLocation);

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

// The icon's picture, side x side pixels, as the drag image; offset is
// from the mouse to the image's top-left corner.
OSErr SetDragImageFromIcon(DragRef drag, IconRef icon, int side, Point offset, DragImageFlags flags);

// Follows the mouse until the button comes up, then drops. noErr when a
// view or window took the drop or the desktop took every promised file;
// userCanceledErr when nothing took it, or when a quit was asked for
// (ToolboxRequestQuit: SIGTERM, a lost display) or Escape was pressed
// before the release, which ends the drag where it is without a drop (the
// press goes no further), or during the drop on another program, which
// then ends unanswered; the send procedure's error when it failed to make
// a promised file.
OSErr TrackDrag(DragRef drag, const EventRecord* startEvent, RgnHandle dragRegion);
// Where the mouse is during tracking, or was at the drop, in global
// coordinates (both points: nothing pins the mouse here).
OSErr GetDragMouse(DragRef drag, Point* outMouse, Point* outGlobalPinnedMouse);

// Frames the window's content as taking the drag under way, or no longer.
OSErr HiliteWindowFrameForDrag(WindowRef window, Boolean hilited);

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
  bool offsetIsGlobal = false;  // SetDragImage's offset; else from the mouse
};
OSErr GetDragImagePixels(DragRef drag, DragImagePixels* outImage);
int LiveDragCount();
// Inside the toolkit: a window going away takes its handlers with it.
void ForgetWindowDragHandlers(WindowRef window);
// Inside the toolkit: drops the drag at a global point, as the end of a
// track does (enter, leave, receive); TrackDrag's answers.
OSErr DropDragAt(DragRef drag, HIPoint global);
// Inside the toolkit: asks the drag's send procedure for a flavour's data;
// cantGetFlavorErr without a procedure.
OSErr CallDragSendProc(DragRef drag, DragItemRef item, FlavorType type);
// Inside the toolkit: makes a folder the drop location (an alias to it).
OSErr SetDropFolder(DragRef drag, const std::string& folder);
// Inside the toolkit (DragDesktop.cpp): the desktop's side of a drag that
// is tracked: it begins (on a screen, the desktop's drag protocol starts
// and shows the drag image), the mouse moves (over a window of the toolkit
// or not), it ends over a window (the desktop hears it went elsewhere) or
// outside every window, where the desktop takes the promised files: the
// program under the mouse through the drag protocol, else the folder under
// the mouse (a script's, or the one the user is asked for).
void DesktopDragBegins(DragRef drag);
void DesktopDragMoved(bool overOwnWindow);
// The pointer rests: the desktop's side hears what comes from the program
// under it (its requests for the files, its answers) for up to the time.
void DesktopDragRests(EventTime longest);
// Long work done for a drag while its button is down (the files made
// while the mouse is still over a program) calls this now and then: the
// drag image and the program under the pointer follow the hand.
void DesktopDragFollowsTheHand();
// Whether a drag out on the desktop still follows the hand (its button is
// down): work done for it then shows no modal window, which would hold the
// drag where it is.
bool DragFollowsTheHand();
// Where the desktop's pointer is and whether its button is down; false
// (nothing changed) when no drag is out on the desktop.
bool DesktopDragPointer(HIPoint* where, bool* buttonDown);
void DesktopDragEnds();
OSErr DropOnDesktop(DragRef drag);
// Inside the toolkit (DragDesktop.cpp): the making of a drag's promised
// files once its drop location is set.
OSErr DeliverPromisedFiles(DragRef drag);
// Inside the toolkit (DesktopDrops.cpp): a file of the desktop dropped on a
// window (a script's), and the files another program drags over the
// windows: they enter at a point, move, leave or are dropped where they
// last moved to. Each answers whether the place under the mouse takes
// (took) the drop.
void DesktopDropsFile(const std::string& path, HIPoint global);
bool IncomingDragEnters(const std::vector<std::string>& files, HIPoint global);
bool IncomingDragMoves(HIPoint global);
void IncomingDragLeaves();
bool IncomingDragDrops();
// Inside the toolkit: a drag from another program moves to a global point
// (leave, enter and within as during TrackDrag; nowhere over a window
// behind a modal one); whether the view there said it would take the drop,
// or else the window has receive handlers and its tracking handlers did
// not show the not-allowed cursor when it entered.
bool MoveDragFromDesktop(DragRef drag, HIPoint global);
// It leaves the windows; it is dropped where it last moved to (leave, then
// receive, as at the end of TrackDrag): noErr when a view or window took it.
void DragFromDesktopLeaves(DragRef drag);
OSErr DropDragFromDesktop(DragRef drag);
