// Types of the windowing toolkit stand-in: references and plain records.
//
// Windows, views (controls), events, handlers, timers, nib references,
// view classes, icons and drawing contexts are held by opaque reference and
// compared with null; the toolkit owns what they point to. Geometry of the
// view system is in floating point (HIPoint, HISize, HIRect: single
// precision, y growing downward), the QuickDraw records of MacTypes.h are
// 16-bit. Records that carry a pointer (HICommandExtended,
// ControlButtonContentInfo) have this machine's pointer size: their size is
// always taken with sizeof, never written as a number.
#pragma once

#include <cmath>

#include "platform/mactypes/MacTypes.h"

struct OpaqueWindowPtr;
using WindowRef = OpaqueWindowPtr*;
using DialogRef = WindowRef;

struct OpaqueControlRef;
using ControlRef = OpaqueControlRef*;
using HIViewRef = ControlRef;
// Every view is an HIObject; other objects of the toolkit are not.
using HIObjectRef = ControlRef;

struct OpaqueEventRef;
using EventRef = OpaqueEventRef*;
struct OpaqueEventTargetRef;
using EventTargetRef = OpaqueEventTargetRef*;
struct OpaqueEventHandlerRef;
using EventHandlerRef = OpaqueEventHandlerRef*;
struct OpaqueEventHandlerCallRef;
using EventHandlerCallRef = OpaqueEventHandlerCallRef*;
struct OpaqueEventLoopRef;
using EventLoopRef = OpaqueEventLoopRef*;
struct OpaqueEventLoopTimerRef;
using EventLoopTimerRef = OpaqueEventLoopTimerRef*;
struct OpaqueHIObjectClassRef;
using HIObjectClassRef = OpaqueHIObjectClassRef*;
struct OpaqueIBNibRef;
using IBNibRef = OpaqueIBNibRef*;
struct OpaqueIconRef;
using IconRef = OpaqueIconRef*;
struct OpaqueCGContextRef;
using CGContextRef = OpaqueCGContextRef*;
struct OpaqueDragRef;
using DragRef = OpaqueDragRef*;
struct OpaqueMenuRef;
using MenuRef = OpaqueMenuRef*;

// Accessibility and collection objects named by the object framework's
// interfaces; the toolkit makes none of them.
struct OpaqueAXUIElementRef;
using AXUIElementRef = const OpaqueAXUIElementRef*;
using CFTypeRef = const void*;
struct OpaqueCFMutableArray;
using CFMutableArrayRef = OpaqueCFMutableArray*;
struct OpaqueCFMutableString;
using CFMutableStringRef = OpaqueCFMutableString*;

// Drags: items are named by a reference number of the sender's choosing,
// their data by flavour type. Window handlers hear a drag pass over their
// window and take its drop (Drag.h).
using DragItemRef = UInt32;
using FlavorType = OSType;
using FlavorFlags = UInt32;
using DragTrackingMessage = SInt16;
using DragSendDataProcPtr = OSErr (*)(FlavorType, void* refCon, DragItemRef, DragRef);
using DragSendDataUPP = DragSendDataProcPtr;
using DragTrackingHandlerProcPtr = OSErr (*)(DragTrackingMessage, WindowRef, void* refCon, DragRef);
using DragTrackingHandlerUPP = DragTrackingHandlerProcPtr;
using DragReceiveHandlerProcPtr = OSErr (*)(WindowRef, void* refCon, DragRef);
using DragReceiveHandlerUPP = DragReceiveHandlerProcPtr;

struct OpaquePicture;
using PicHandle = OpaquePicture**;

// A callback procedure kept for the dialog (slider actions and the like).
struct OpaqueCallbackProc;
using CallbackUPP = OpaqueCallbackProc*;

using EventClass = UInt32;
using EventKind = UInt32;
using EventParamName = OSType;
using EventParamType = OSType;
using EventTime = double;           // seconds
using EventTimeout = double;
using EventTimerInterval = double;
using ControlPartCode = SInt16;
using WindowClass = UInt32;
using WindowAttributes = UInt32;
using ThemeCursor = UInt32;
using CGFloat = float;
using UInt64 = uint64_t;

constexpr EventTime kEventDurationForever = -1.0;
constexpr EventTime kEventDurationNoWait = 0.0;

struct CGPoint {
  CGFloat x;
  CGFloat y;
};
struct CGSize {
  CGFloat width;
  CGFloat height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
using HIPoint = CGPoint;
using HISize = CGSize;
using HIRect = CGRect;

// A coordinate as a whole QuickDraw pixel: truncated (or floored) and held
// within 16 bits; not-a-number gives 0. Points from scripts and events can
// be anything.
inline int16 WholePixel(double value, bool floor = false) {
  if (std::isnan(value)) return 0;
  if (floor) value = std::floor(value);
  if (value <= -32768) return -32768;
  if (value >= 32767) return 32767;
  return int16(value);
}

struct EventTypeSpec {
  EventClass eventClass;
  EventKind eventKind;
};

struct ControlID {
  OSType signature;
  SInt32 id;
};
using HIViewID = ControlID;

struct ControlKind {
  OSType signature;
  OSType kind;
};

// A command as the command events carry it; source names the control,
// window or menu item it came from (see attributes).
struct HICommandExtended {
  UInt32 attributes;
  UInt32 commandID;
  union {
    ControlRef control;
    WindowRef window;
    struct {
      MenuRef menuRef;
      UInt16 menuItemIndex;
    } menu;
  } source;
};
using HICommand = HICommandExtended;

constexpr UInt32 kHICommandFromMenu = 1u << 0;
constexpr UInt32 kHICommandFromControl = 1u << 1;
constexpr UInt32 kHICommandFromWindow = 1u << 2;

// Button content: what a push button or bevel button shows besides its title.
using ControlContentType = SInt16;
constexpr ControlContentType kControlContentTextOnly = 0;
constexpr ControlContentType kControlContentPictHandle = 131;
constexpr ControlContentType kControlContentIconRef = 132;
struct ControlButtonContentInfo {
  ControlContentType contentType;
  union {
    SInt16 resID;
    IconRef iconRef;
    PicHandle picture;
  } u;
};

// Procedures the toolkit calls back.
using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef, EventRef, void* userData);
using EventHandlerUPP = EventHandlerProcPtr;
using EventLoopTimerProcPtr = void (*)(EventLoopTimerRef, void* userData);
using EventLoopTimerUPP = EventLoopTimerProcPtr;
using ControlActionProcPtr = void (*)(ControlRef, ControlPartCode);
using ControlActionUPP = ControlActionProcPtr;

inline EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) { return proc; }
inline void DisposeEventHandlerUPP(EventHandlerUPP) {}
inline EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc) { return proc; }
inline void DisposeEventLoopTimerUPP(EventLoopTimerUPP) {}
inline ControlActionUPP NewControlActionUPP(ControlActionProcPtr proc) { return proc; }
inline void DisposeControlActionUPP(ControlActionUPP) {}
