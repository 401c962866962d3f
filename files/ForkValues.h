// Fixed-width values read and written at the mark of an open data fork, as
// every file format of the program stores them: big-endian integers, small
// floats, C strings, zero padding, skipped bytes.
//
// A small float is the big-endian 32-bit integer trunc(x * 100000), the
// product taken in single precision (0.5 travels as 50000, -0.68 as
// -68000); values beyond the 32-bit range are held to its ends and NaN is
// written as 0. Reading multiplies by 0.00001 in double precision.
// Every routine answers the status of its last File Manager call. A reader
// changes its destination only when it read all its bytes. Null buffers and
// strings answer kNullTextErr (99); negative counts are refused with
// paramErr before anything is read.
#pragma once

#include "platform/mactypes/MacTypes.h"

// Byte-order helpers: the same swap converts in both directions.
int16 make_SInt16_bigendian(int16 value);
int32 make_native_SInt32_bigendian(int32 value);

OSErr wrByte(int16 value, int16 refNum);  // the low 8 bits
OSErr wrShort(int16 value, int16 refNum);
OSErr wrSInt32(int32 value, int16 refNum);
OSErr wrSmallFloat(float value, int16 refNum);
OSErr wrCString(const char* text, int16 refNum);             // with its NUL
OSErr wrCStringWithoutNull(const char* text, int16 refNum);  // without it
// count zero bytes; nothing (and noErr) for a count of 0 or less.
OSErr wrPadBytes(int16 count, int16 refNum);

OSErr RdByte(uint8* destination, int16 refNum);
OSErr ReadBytes(int16 refNum, void* destination, int32 count);
OSErr NewRdSInt32(int32* destination, int16 refNum);
OSErr rdSmallFloat(float* destination, int16 refNum);

// Reads a text of length characters and its NUL (length + 1 bytes) into a
// destination of capacity bytes, which always ends up terminated: empty
// first, the text once it was read whole. paramErr, without reading, when
// length is negative or length + 1 does not fit the capacity.
OSErr rdCStringGivenLength(char* destination, int32 capacity, int32 length, int16 refNum);

// Skips count bytes by reading them; eofErr when the fork ends first.
OSErr IgnoreBytes(int32 count, int16 refNum);

// The small-float conversions on their own.
int32 SmallFloatToInt32(float value);
float SmallFloatFromInt32(int32 stored);
