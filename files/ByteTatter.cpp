/*
 * Collects small writes into one buffer and serves single-byte reads from it, going to the fork
 * only when the buffer is full or used up. TatStart must come first, as it sets the counters and
 * clears the error that the later calls test. The fork's own mark carries the position between
 * transfers.
 */
#include "files/ByteTatter.h"

#include <algorithm>
#include <cstring>

#include "platform/files/Forks.h"

namespace {

void keepFirstError(ByteTatter* tatter, OSErr err) {
  if (!tatter->error) tatter->error = err;
}

void flush(ByteTatter* tatter) {
  if (tatter->pending > 0 && !tatter->error)
    keepFirstError(tatter, FSWriteFork(tatter->refNum, fsAtMark, 0, uint32(tatter->pending), tatter->buffer, nullptr));
  // Emptied even when the write failed or was skipped, so pending never stays at the buffer's
  // size.
  tatter->pending = 0;
}

// Fetches the next bytes; false when none arrived.
bool refill(ByteTatter* tatter) {
  if (tatter->error) return false;
  uint32 arrived = 0;
  OSErr err = FSReadFork(tatter->refNum, fsAtMark, 0, kTatterBufferSize, tatter->buffer, &arrived);
  tatter->readLeft = int32(arrived);
  tatter->readIndex = 0;
  if (arrived > 0) {
    // A short last block comes with eofErr but still has bytes to hand out, so that error is not
    // kept yet. A fork of 450 bytes gives 400, then 50 with eofErr, and only the third refill,
    // which brings nothing, records the end.
    if (err != eofErr) keepFirstError(tatter, err);
    return true;
  }
  tatter->atEnd = err == eofErr;
  keepFirstError(tatter, err ? err : eofErr);
  return false;
}

}  // namespace

void TatStart(ByteTatter* tatter, int16 refNum) {
  tatter->pending = 0;
  tatter->readLeft = 0;
  tatter->readIndex = 0;
  tatter->refNum = refNum;
  tatter->error = noErr;
  tatter->atEnd = false;
}

void TatWr1Byte(uint8 byte, ByteTatter* tatter) {
  if (tatter->error) return;
  tatter->buffer[tatter->pending++] = byte;
  if (tatter->pending == kTatterBufferSize) flush(tatter);
}

void TatWrBytes(const uint8* bytes, int32 count, ByteTatter* tatter) {
  while (count > 0 && !tatter->error) {
    // Takes no more than the room left: with 398 bytes pending and 10 to add, 2 are copied, the
    // buffer is flushed and the other 8 start the next one.
    int32 chunk = std::min(count, kTatterBufferSize - tatter->pending);
    std::memcpy(tatter->buffer + tatter->pending, bytes, size_t(chunk));
    tatter->pending += chunk;
    bytes += chunk;
    count -= chunk;
    if (tatter->pending == kTatterBufferSize) flush(tatter);
  }
}

void TatWrShort(int16 value, ByteTatter* tatter) {
  auto bits = uint16(value);
  // 0x1234 goes out as 0x34, then 0x12.
  TatWr1Byte(uint8(bits), tatter);
  TatWr1Byte(uint8(bits >> 8), tatter);
}

void TatWrSint32(int32 value, ByteTatter* tatter) {
  auto bits = uint32(value);
  for (int shift = 0; shift < 32; shift += 8) TatWr1Byte(uint8(bits >> shift), tatter);
}

OSErr TatWrFinish(ByteTatter* tatter) {
  flush(tatter);
  return tatter->error;
}

uint8 TatRdByte(ByteTatter* tatter) {
  if (tatter->readLeft <= 0 && !refill(tatter)) return 0;
  --tatter->readLeft;
  return tatter->buffer[tatter->readIndex++];
}

OSErr TatRdFinish(const ByteTatter* tatter) { return tatter->error; }
