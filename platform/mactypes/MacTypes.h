// Basic value types of the Mac platform as the plug-in code sees them.
//
// Fixed-width integers under their platform names, the four-character code
// type, the QuickDraw rectangle and point (16-bit, bottom and right
// exclusive), the 16-bit RGB colour, Pascal strings and Memory Manager
// handles. These are plain records: no behaviour lives here. Four-character
// codes are built with FourCC so that 'abcd' reads the same on every
// compiler.
#pragma once

#include <cstdint>

#include "platform/mactypes/MacErrors.h"

using int8 = int8_t;
using int16 = int16_t;
using int32 = int32_t;
using uint8 = uint8_t;
using uint16 = uint16_t;
using uint32 = uint32_t;
using SInt16 = int16_t;
using SInt32 = int32_t;
using UInt8 = uint8_t;
using UInt16 = uint16_t;
using UInt32 = uint32_t;

using Boolean = uint8_t;
using OSStatus = int32_t;
using OSType = uint32_t;
using ResType = uint32_t;
using Fixed = int32_t;  // 16.16 fixed point
using Ptr = char*;
using Handle = char**;
using StringPtr = unsigned char*;
using Str255 = unsigned char[256];  // length byte, then up to 255 Mac Roman bytes

// Four-character code from a string literal, first character in the high byte.
constexpr OSType FourCC(const char (&code)[5]) {
  return (OSType(uint8_t(code[0])) << 24) | (OSType(uint8_t(code[1])) << 16) |
         (OSType(uint8_t(code[2])) << 8) | OSType(uint8_t(code[3]));
}

// The descriptor type of a boolean, shared by event parameters and the
// scripting descriptors.
constexpr OSType typeBoolean = FourCC("bool");

// QuickDraw rectangle: bottom and right are exclusive.
struct Rect {
  int16 top;
  int16 left;
  int16 bottom;
  int16 right;
};

struct Point {
  int16 v;
  int16 h;
};

// Colour channels 0..65535.
struct RGBColor {
  uint16 red;
  uint16 green;
  uint16 blue;
};
