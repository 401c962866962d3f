// The byte sink every writer of the layered Photoshop document goes
// through, so that measuring and writing run the same code.
//
// A measuring stream (no tatter) only counts; a writing stream hands the
// bytes to the ByteTatter of the open file. Every put answers the number of
// bytes it counted, as a 64-bit count, so sums of section lengths never
// wrap; whoever stores a count in one of the format's 4-byte length fields
// must have checked it against kPsdMaxFieldLength first. Integers go out
// big-endian. A failed write sticks in the tatter (ByteTatter.h): later puts
// still count but write nothing, and the file's writer reports the failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/ByteTatter.h"

// The largest value a length field holds: readers take them as signed.
constexpr uint64_t kPsdMaxFieldLength = 0x7FFFFFFF;

struct PsdStream {
  ByteTatter* tatter;  // null: measuring only
  bool measuring() const { return tatter == nullptr; }
};

inline constexpr PsdStream kPsdMeasure{nullptr};

uint64_t PsdPut8(PsdStream out, uint8_t value);
uint64_t PsdPut16(PsdStream out, uint16_t value);
uint64_t PsdPut32(PsdStream out, uint32_t value);
uint64_t PsdPutBytes(PsdStream out, const void* bytes, size_t count);
uint64_t PsdPutZeros(PsdStream out, size_t count);
// A four-character code such as "8BIM", as its four bytes.
uint64_t PsdPutCode(PsdStream out, const char code[5]);

// A C string as a length byte and up to 255 characters, padded with zeros
// to a multiple of 4 bytes, the length byte counted; a null text puts 4
// zero bytes.
uint64_t WrCstringToPSDFile(const char* text, PsdStream out);

// Puts a 4-byte length, then what write puts: write runs once measuring to
// learn the length, then on out. The measured length must not exceed
// kPsdMaxFieldLength (checked by the document's size guard beforehand).
template <typename Writer>
uint64_t PsdPutWithLength(PsdStream out, const Writer& write) {
  uint64_t length = write(kPsdMeasure);
  uint64_t count = PsdPut32(out, uint32_t(length));
  return count + (out.measuring() ? length : write(out));
}
