// QuickDraw offscreen worlds: a port that draws into a pixel buffer of its
// own instead of a window.
//
// Only 32-bit worlds are made (depth 32, or 0 for "the screen's", which is
// 32 here); a world's pixels are cairo's 32-bit premultiplied ARGB, row by
// row, and its port draws with every QuickDraw call of QDPorts.h. The
// caller disposes of every world it made; a world's pixel map belongs to
// the world.
#pragma once

#include "platform/quickdraw/QDPorts.h"

struct PixMap {
  void* baseAddr;   // the first row
  int32 rowBytes;
  Rect bounds;      // top-left 0, 0
};
using PixMapPtr = PixMap*;
using PixMapHandle = PixMap**;
using GWorldPtr = GrafPtr;
using GWorldFlags = UInt32;
struct OpaqueGDevice;
using GDHandle = OpaqueGDevice**;
struct OpaqueColorTable;
using CTabHandle = OpaqueColorTable**;

// A cleared (transparent black) world of the rectangle's size; paramErr for
// another depth, an empty rectangle or a side above 4096 pixels; ioErr when
// the drawing library cannot be opened.
OSErr NewGWorld(GWorldPtr* outWorld, SInt16 depth, const Rect* bounds, CTabHandle colors, GDHandle device,
                GWorldFlags flags);
void DisposeGWorld(GWorldPtr world);
void GetGWorld(CGrafPtr* outPort, GDHandle* outDevice);
void SetGWorld(CGrafPtr port, GDHandle device);
PixMapHandle GetGWorldPixMap(GWorldPtr world);
int LiveGWorldCount();
