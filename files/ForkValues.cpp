/*
 * Moves values between memory and an open fork at the fork's mark, so successive calls walk the
 * file and their order has to follow the format. The integer and float writers shape a value into
 * big-endian bytes and pass them to writeBytes. The matching readers collect bytes in a local
 * array and copy out only after a whole read.
 */
#include "files/ForkValues.h"

#include <cmath>
#include <cstring>

#include "files/FileResultCodes.h"
#include "platform/files/Forks.h"

namespace {

constexpr int32 kSkipBlock = 256;

OSErr writeBytes(int16 refNum, const void* bytes, uint32 count) {
  return FSWriteFork(refNum, fsAtMark, 0, count, bytes, nullptr);
}

// Reads exactly count bytes into destination, which changes only when all arrived.
OSErr readExactly(int16 refNum, void* destination, uint32 count) {
  // Four bytes are the most a caller may ask for; the callers here pass 1 or 4.
  uint8 bytes[4];
  OSErr err = FSReadFork(refNum, fsAtMark, 0, count, bytes, nullptr);
  if (!err) std::memcpy(destination, bytes, count);
  return err;
}

OSErr writeBigEndian(uint32 value, uint32 count, int16 refNum) {
  uint8 bytes[4];
  // Shifting gives the same order on any machine: 0x1234 with a count of 2 is shifted by 8, then
  // 0, and leaves as 12 34.
  for (uint32 i = 0; i < count; ++i) bytes[i] = uint8(value >> (8 * (count - 1 - i)));
  return writeBytes(refNum, bytes, count);
}

}  // namespace

int16 make_SInt16_bigendian(int16 value) {
  auto bits = uint16(value);
  return int16(uint16((bits << 8) | (bits >> 8)));
}

int32 make_native_SInt32_bigendian(int32 value) {
  auto bits = uint32(value);
  return int32((bits << 24) | ((bits << 8) & 0x00FF0000u) | ((bits >> 8) & 0x0000FF00u) | (bits >> 24));
}

int32 SmallFloatToInt32(float value) {
  float scaled = value * 100000.0f;
  // NaN would fail both comparisons below and reach the cast, where its result is undefined.
  if (std::isnan(scaled)) return 0;
  // 2147483648 is a power of two and so exact as a float, which INT32_MAX is not.
  if (scaled >= 2147483648.0f) return INT32_MAX;
  if (scaled <= -2147483648.0f) return INT32_MIN;
  return int32(scaled);
}

// A double holds every 32-bit integer exactly; a float would already round large stored values.
float SmallFloatFromInt32(int32 stored) { return float(double(stored) * 0.00001); }

OSErr wrByte(int16 value, int16 refNum) { return writeBigEndian(uint8(value), 1, refNum); }

OSErr wrShort(int16 value, int16 refNum) { return writeBigEndian(uint16(value), 2, refNum); }

OSErr wrSInt32(int32 value, int16 refNum) { return writeBigEndian(uint32(value), 4, refNum); }

OSErr wrSmallFloat(float value, int16 refNum) { return wrSInt32(SmallFloatToInt32(value), refNum); }

OSErr wrCString(const char* text, int16 refNum) {
  if (!text) return kNullTextErr;
  return writeBytes(refNum, text, uint32(std::strlen(text)) + 1);
}

OSErr wrCStringWithoutNull(const char* text, int16 refNum) {
  if (!text) return kNullTextErr;
  return writeBytes(refNum, text, uint32(std::strlen(text)));
}

OSErr wrPadBytes(int16 count, int16 refNum) {
  static const uint8 zeros[kSkipBlock] = {};
  OSErr err = noErr;
  // A count of 600 goes out as 256, 256 and 88 bytes; a failed write ends the loop.
  for (int32 left = count; left > 0 && !err; left -= kSkipBlock)
    err = writeBytes(refNum, zeros, uint32(left < kSkipBlock ? left : kSkipBlock));
  return err;
}

OSErr RdByte(uint8* destination, int16 refNum) {
  if (!destination) return kNullTextErr;
  return readExactly(refNum, destination, 1);
}

OSErr ReadBytes(int16 refNum, void* destination, int32 count) {
  if (!destination) return kNullTextErr;
  if (count < 0) return paramErr;
  return FSReadFork(refNum, fsAtMark, 0, uint32(count), destination, nullptr);
}

OSErr NewRdSInt32(int32* destination, int16 refNum) {
  if (!destination) return kNullTextErr;
  uint8 bytes[4];
  OSErr err = readExactly(refNum, bytes, 4);
  if (!err) *destination = int32((uint32(bytes[0]) << 24) | (uint32(bytes[1]) << 16) | (uint32(bytes[2]) << 8) |
                                 uint32(bytes[3]));
  return err;
}

OSErr rdSmallFloat(float* destination, int16 refNum) {
  if (!destination) return kNullTextErr;
  int32 stored = 0;
  OSErr err = NewRdSInt32(&stored, refNum);
  if (!err) *destination = SmallFloatFromInt32(stored);
  return err;
}

OSErr rdCStringGivenLength(char* destination, int32 capacity, int32 length, int16 refNum) {
  if (!destination) return kNullTextErr;
  if (capacity <= 0) return paramErr;
  destination[0] = '\0';
  // Comparing length itself, not length + 1, keeps the largest int32 from overflowing.
  if (length < 0 || length >= capacity) return paramErr;
  OSErr err = ReadBytes(refNum, destination, length + 1);
  // A failed read may have left part of the text behind, so the string is emptied again. After
  // success the terminator is set whatever byte the file held there.
  destination[err ? 0 : length] = '\0';
  return err;
}

OSErr IgnoreBytes(int32 count, int16 refNum) {
  if (count < 0) return paramErr;
  uint8 block[kSkipBlock];
  OSErr err = noErr;
  for (int32 left = count; left > 0 && !err; left -= kSkipBlock)
    err = ReadBytes(refNum, block, left < kSkipBlock ? left : kSkipBlock);
  return err;
}
