// ByteTatter: a buffered byte stream over one open data fork, for bulk data
// (PSD channel rows, cloud caches), used either for writing or for reading,
// never both. It lives on the caller's stack and owns nothing; the caller
// opens and closes the fork.
//
// Writing gathers bytes and hands the File Manager exactly 400 at a time;
// TatWrFinish writes the rest and must follow the last write. Reading fetches
// up to 400 bytes at a time and hands out only bytes that arrived. The first
// failure sticks: a failed write drops every later byte (so no file is
// written with a gap in it), and a read past the end of the fork sets atEnd
// and hands out 0 from then on. The finishing call (TatWrFinish, TatRdFinish)
// answers that first failure, or noErr.
#pragma once

#include "platform/mactypes/MacTypes.h"

constexpr int32 kTatterBufferSize = 400;

struct ByteTatter {
  uint8 buffer[kTatterBufferSize];  // bytes waiting to be written, or bytes read ahead
  int32 pending;                    // bytes waiting in the buffer to be written
  int32 readLeft;                   // read-ahead bytes not yet handed out; 0 or less forces a refill
  int32 readIndex;                  // index of the next byte to hand out
  int16 refNum;                     // the open data fork
  OSErr error;                      // the first failure of a write or a refill
  Boolean atEnd;                    // a refill found the end of the fork
};

// Starts a stream on the fork at its current mark.
void TatStart(ByteTatter* tatter, int16 refNum);

// Appends one byte; 400 pending bytes are written at once.
void TatWr1Byte(uint8 byte, ByteTatter* tatter);
// Appends count bytes (none for a count of 0 or less), likewise.
void TatWrBytes(const uint8* bytes, int32 count, ByteTatter* tatter);

// Append a value's bytes least significant first. Callers pass values swapped
// with make_SInt16_bigendian or make_native_SInt32_bigendian (ForkValues.h),
// so that the file receives them big-endian.
void TatWrShort(int16 value, ByteTatter* tatter);
void TatWrSint32(int32 value, ByteTatter* tatter);

// Writes what is pending; the first failure of the stream, or noErr.
OSErr TatWrFinish(ByteTatter* tatter);

// The next byte, or 0 once the fork is exhausted or a read failed.
uint8 TatRdByte(ByteTatter* tatter);

// The first failure of a reading stream (eofErr when it read past the end).
OSErr TatRdFinish(const ByteTatter* tatter);
