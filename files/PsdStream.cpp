/*
 * Turns values into big-endian bytes and counts them. Every put here ends in PsdPutBytes, which
 * alone decides whether bytes reach the tatter, so the other functions give the same count
 * measuring or writing.
 */
#include "files/PsdStream.h"

#include <algorithm>
#include <cstring>

uint64_t PsdPutBytes(PsdStream out, const void* bytes, size_t count) {
  if (out.measuring()) return count;
  const auto* next = static_cast<const uint8_t*>(bytes);
  for (size_t left = count; left > 0;) {
    // The tatter is handed a 32-bit count, so large buffers go out in pieces of at most 1 MiB.
    auto chunk = int32(std::min<size_t>(left, 1 << 20));
    TatWrBytes(next, chunk, out.tatter);
    next += chunk;
    left -= size_t(chunk);
  }
  return count;
}

uint64_t PsdPut8(PsdStream out, uint8_t value) { return PsdPutBytes(out, &value, 1); }

uint64_t PsdPut16(PsdStream out, uint16_t value) {
  const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
  return PsdPutBytes(out, bytes, 2);
}

uint64_t PsdPut32(PsdStream out, uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  return PsdPutBytes(out, bytes, 4);
}

uint64_t PsdPutZeros(PsdStream out, size_t count) {
  static const uint8_t zeros[64] = {};
  uint64_t total = 0;
  for (size_t left = count; left > 0;) {
    size_t chunk = std::min(left, sizeof zeros);
    total += PsdPutBytes(out, zeros, chunk);
    left -= chunk;
  }
  return total;
}

uint64_t PsdPutCode(PsdStream out, const char code[5]) { return PsdPutBytes(out, code, 4); }

uint64_t WrCstringToPSDFile(const char* text, PsdStream out) {
  if (!text) return PsdPutZeros(out, 4);
  size_t length = std::min<size_t>(std::strlen(text), 255);
  uint64_t count = PsdPut8(out, uint8_t(length));
  count += PsdPutBytes(out, text, length);
  // The length byte is part of the count: "abcd" makes 5, gets 3 zeros and takes 8 bytes.
  return count + PsdPutZeros(out, (4 - count % 4) % 4);
}
