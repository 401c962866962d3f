// Opaque references of the toolbox stand-in.
//
// Windows, event-loop timers, drag procedures and handlers, and QuickDraw
// pictures are held by reference and compared with null; their services
// come with the dialog toolkit.
#pragma once

struct OpaqueWindowPtr;
using WindowRef = OpaqueWindowPtr*;

struct OpaqueEventLoopTimerRef;
using EventLoopTimerRef = OpaqueEventLoopTimerRef*;

struct OpaqueDragSendDataProc;
using DragSendDataUPP = OpaqueDragSendDataProc*;
struct OpaqueDragTrackingHandler;
using DragTrackingHandlerUPP = OpaqueDragTrackingHandler*;
struct OpaqueDragReceiveHandler;
using DragReceiveHandlerUPP = OpaqueDragReceiveHandler*;

struct OpaquePicture;
using PicHandle = OpaquePicture**;

// A callback procedure kept for the dialog (slider actions and the like).
struct OpaqueCallbackProc;
using CallbackUPP = OpaqueCallbackProc*;
