// Xlib's entries, looked up when a drag first leaves the windows on an X
// display (the desktop's drag-and-drop protocol, XdndSource.h) or the
// windows first take drops (XdndTarget.h).
//
// Only drags between programs need Xlib directly; SDL2 opens its own copy
// for the windows. X11Entries() opens the library once and looks
// up the entries by their X names; they are Xlib's own.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
#undef DisplayString

#define KESMARA_X11_ENTRIES(X) \
  X(ChangeProperty) \
  X(CloseDisplay) \
  X(ConnectionNumber) \
  X(ConvertSelection) \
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
  X(OpenDisplay) \
  X(Pending) \
  X(PutImage) \
  X(QueryPointer) \
  X(QueryTree) \
  X(SendEvent) \
  X(SetErrorHandler) \
  X(SetSelectionOwner) \
  X(Sync) \
  X(TranslateCoordinates)

struct X11Library {
#define KESMARA_X11_ENTRY(name) decltype(&X##name) name;
  KESMARA_X11_ENTRIES(KESMARA_X11_ENTRY)
#undef KESMARA_X11_ENTRY
};

// The entries, or null when the library cannot be opened or lacks one.
const X11Library* X11Entries();
