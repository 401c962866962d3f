// Xlib's entries, and those of the X Shape extension's library, looked up
// when first needed: for the desktop's drag-and-drop protocol, both ways
// (XdndSource.h, XdndTarget.h), the handling of X errors (X11Errors.h), of
// a lost display (X11ConnectionWatch.h) and the hints and hiding of the
// windows SDL2 shows.
//
// SDL2 opens the same libX11 for the windows, so what is set process-wide
// (the error handler, the event converters) holds for its connection too.
// X11Entries() opens the library once and looks up the entries by their X
// names; they are Xlib's own. X11ShapeEntries() does the same for libXext's
// XShape entries.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
// The event converters' types (XESetWireToEvent); its min and max macros
// would hide the standard library's.
#include <X11/Xlibint.h>
#undef min
#undef max

// Xlib's macros of these names stand for the entries of the same names,
// which are looked up instead.
#undef ConnectionNumber
#undef DefaultDepth
#undef DefaultRootWindow
#undef DefaultScreen
#undef DefaultVisual
#undef NextRequest
#undef DisplayString

#define KESMARA_X11_ENTRIES(X) \
  X(ChangeProperty) \
  X(CloseDisplay) \
  X(ConnectionNumber) \
  X(ConvertSelection) \
  X(CreateBitmapFromData) \
  X(CreateGC) \
  X(CreateImage) \
  X(CreatePixmap) \
  X(CreateWindow) \
  X(DefaultDepth) \
  X(DefaultRootWindow) \
  X(DefaultScreen) \
  X(DefaultVisual) \
  X(DeleteProperty) \
  X(DestroyWindow) \
  X(DisplayString) \
  X(ESetWireToEvent) \
  X(EventsQueued) \
  X(Flush) \
  X(Free) \
  X(FreeGC) \
  X(FreePixmap) \
  X(GetWindowAttributes) \
  X(GetWindowProperty) \
  X(InternAtom) \
  X(MapRaised) \
  X(MoveWindow) \
  X(NextEvent) \
  X(NextRequest) \
  X(OpenDisplay) \
  X(Pending) \
  X(PutImage) \
  X(QueryPointer) \
  X(QueryTree) \
  X(SendEvent) \
  X(SetErrorHandler) \
  X(SetIOErrorHandler) \
  X(SetSelectionOwner) \
  X(Sync) \
  X(TranslateCoordinates) \
  X(UnmapWindow) \
  X(WithdrawWindow)

struct X11Library {
#define KESMARA_X11_ENTRY(name) decltype(&X##name) name;
  KESMARA_X11_ENTRIES(KESMARA_X11_ENTRY)
#undef KESMARA_X11_ENTRY
};

// The entries, or null when the library cannot be opened or lacks one.
const X11Library* X11Entries();

struct X11ShapeLibrary {
  decltype(&XShapeQueryExtension) QueryExtension;
  decltype(&XShapeCombineMask) CombineMask;
};

// The Shape extension's entries, or null when libXext cannot be opened.
const X11ShapeLibrary* X11ShapeEntries();
