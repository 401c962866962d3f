/*
 * Lays out an AppleDouble header, its entry table and a filler body, taking the entries' offsets
 * and lengths as given, even inconsistent ones.
 */
#include "tests/support/SidecarBytes.h"

std::string SidecarBytes(const std::vector<AppleDoubleEntry>& entries, size_t bodyBytes) {
  std::vector<uint8> bytes(SidecarTableEnd(entries.size()), 0);
  PutBigEndian32(kAppleDoubleMagic, bytes.data());
  PutBigEndian32(kAppleDoubleVersion, bytes.data() + 4);
  // The count is 16 bits, high byte first: 300 entries are stored as 01 2C.
  bytes[24] = uint8(entries.size() >> 8);
  bytes[25] = uint8(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8* field = bytes.data() + kAppleDoubleHeaderLength + i * kAppleDoubleEntryLength;
    PutBigEndian32(entries[i].id, field);
    PutBigEndian32(entries[i].offset, field + 4);
    PutBigEndian32(entries[i].length, field + 8);
  }
  // Only the added bytes get the filler; the table before them is kept.
  bytes.resize(bytes.size() + bodyBytes, 0x5A);
  return std::string(bytes.begin(), bytes.end());
}

uint32 SidecarTableEnd(size_t count) { return uint32(kAppleDoubleHeaderLength + count * kAppleDoubleEntryLength); }
