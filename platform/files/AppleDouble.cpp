/*
 * Parses and builds AppleDouble sidecars as byte layouts, leaving file access to the caller's read
 * callback. Reading goes from the header to the entry table and then to checks across all entries;
 * no entry body is fetched, only its id, offset and length. Laying out does the reverse, computing
 * each offset from the sizes of the bodies before it. Both directions share the big-endian
 * helpers, so the host's byte order never matters.
 */
#include "platform/files/AppleDouble.h"

#include <algorithm>

#include "platform/resources/ResourceFileFormat.h"

namespace {

uint16 get16(const uint8* bytes) { return uint16((bytes[0] << 8) | bytes[1]); }

uint32 get32(const uint8* bytes) { return (uint32(get16(bytes)) << 16) | get16(bytes + 2); }

void put16(uint16 value, uint8* bytes) {
  bytes[0] = uint8(value >> 8);
  bytes[1] = uint8(value);
}

// Two entries of one id, or two whose bytes share any: a sidecar that says
// either is damaged (each body must be its own, or a rewrite would copy one
// body once per entry).
bool hasDuplicateOrOverlap(const std::vector<AppleDoubleEntry>& entries) {
  // Sorts a copy, because the caller's order is the table order that AppleDoubleLengthFieldOffset
  // indexes.
  std::vector<AppleDoubleEntry> sorted = entries;
  std::sort(sorted.begin(), sorted.end(), [](const AppleDoubleEntry& a, const AppleDoubleEntry& b) {
    return a.id != b.id ? a.id < b.id : a.offset < b.offset;
  });
  auto sameId = [](const AppleDoubleEntry& a, const AppleDoubleEntry& b) { return a.id == b.id; };
  if (std::adjacent_find(sorted.begin(), sorted.end(), sameId) != sorted.end()) return true;
  // Empty entries own no bytes; left in, one at offset 55 would count as overlapping a body
  // covering 50 to 59.
  std::erase_if(sorted, [](const AppleDoubleEntry& e) { return e.length == 0; });
  std::sort(sorted.begin(), sorted.end(),
            [](const AppleDoubleEntry& a, const AppleDoubleEntry& b) { return a.offset < b.offset; });
  // With entries sorted by offset, any overlap also shows between some pair of neighbours, so
  // checking adjacent ones is enough. The 64-bit sum keeps an end beyond 4 GiB from wrapping to a
  // small number.
  auto overlaps = [](const AppleDoubleEntry& a, const AppleDoubleEntry& b) {
    return uint64_t(a.offset) + a.length > b.offset;
  };
  return std::adjacent_find(sorted.begin(), sorted.end(), overlaps) != sorted.end();
}

// Entries longer than this program ever reads or writes: a resource fork
// beyond the resource format's reach, or too much of everything else.
bool longerThanBounds(const std::vector<AppleDoubleEntry>& entries) {
  // 64 bits wide, so that many 32-bit lengths cannot wrap the sum back under the bound.
  uint64_t others = 0;
  for (const AppleDoubleEntry& entry : entries) {
    if (entry.id == kAppleDoubleResourceFork && entry.length > kResourceMostFileBytes) return true;
    if (entry.id != kAppleDoubleResourceFork) others += entry.length;
  }
  return others > kAppleDoubleMostOtherBytes;
}

}  // namespace

void PutBigEndian32(uint32 value, uint8* bytes) {
  put16(uint16(value >> 16), bytes);
  put16(uint16(value), bytes + 2);
}

// Refuses as early as it can: size and header first, then the table's extent, then each entry, and
// last the checks that need all entries together. On false, entries may already hold part of the
// table, so use it only after true.
bool ReadAppleDoubleEntries(const ReadSidecarBytes& read, uint64_t fileSize, std::vector<AppleDoubleEntry>* entries) {
  entries->clear();
  uint8 header[kAppleDoubleHeaderLength];
  if (fileSize < kAppleDoubleHeaderLength || !read(0, sizeof header, header)) return false;
  if (get32(header) != kAppleDoubleMagic || get32(header + 4) != kAppleDoubleVersion) return false;
  uint16 count = get16(header + 24);
  uint64_t tableEnd = kAppleDoubleHeaderLength + uint64_t(count) * kAppleDoubleEntryLength;
  // Checked before the allocation, so the count cannot ask for a table larger than the file; two
  // entries need 26 + 2 * 12 = 50 bytes.
  if (tableEnd > fileSize) return false;
  std::vector<uint8> table(size_t(count) * kAppleDoubleEntryLength);
  if (count > 0 && !read(kAppleDoubleHeaderLength, table.size(), table.data())) return false;
  for (size_t i = 0; i < count; ++i) {
    const uint8* field = table.data() + i * kAppleDoubleEntryLength;
    AppleDoubleEntry entry{get32(field), get32(field + 4), get32(field + 8)};
    // An empty entry may point into the table, since it has no bytes there, but its offset must
    // still not exceed the file size.
    bool overTable = entry.length > 0 && entry.offset < tableEnd;
    if (overTable || uint64_t(entry.offset) + entry.length > fileSize) return false;
    entries->push_back(entry);
  }
  return !hasDuplicateOrOverlap(*entries) && !longerThanBounds(*entries);
}

// The pointer refers into the caller's vector and is valid only until that vector changes or goes
// away.
const AppleDoubleEntry* FindAppleDoubleEntry(const std::vector<AppleDoubleEntry>& entries, uint32 id) {
  auto found = std::find_if(entries.begin(), entries.end(), [id](const AppleDoubleEntry& e) { return e.id == id; });
  return found == entries.end() ? nullptr : &*found;
}

// The length is the third field, 8 bytes into its entry: index 1 gives 26 + 12 + 8 = 46.
uint64_t AppleDoubleLengthFieldOffset(size_t index) {
  return kAppleDoubleHeaderLength + uint64_t(index) * kAppleDoubleEntryLength + 8;
}

// Bodies of 32 and 100 bytes start at 50 and 82, for 182 bytes in all. The count is stored in 16
// bits and offsets and lengths in 32, so callers must stay within those; ids are written
// unchecked.
std::vector<uint8> LayOutAppleDouble(const std::vector<std::pair<uint32, std::vector<uint8>>>& entries) {
  size_t tableEnd = kAppleDoubleHeaderLength + entries.size() * kAppleDoubleEntryLength;
  size_t total = tableEnd;
  for (const auto& entry : entries) total += entry.second.size();
  // The zero fill also supplies the header's filler, bytes 8 to 23, which nothing below writes.
  std::vector<uint8> bytes(total, 0);
  PutBigEndian32(kAppleDoubleMagic, bytes.data());
  PutBigEndian32(kAppleDoubleVersion, bytes.data() + 4);
  put16(uint16(entries.size()), bytes.data() + 24);
  size_t offset = tableEnd;
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8* field = bytes.data() + kAppleDoubleHeaderLength + i * kAppleDoubleEntryLength;
    const std::vector<uint8>& body = entries[i].second;
    PutBigEndian32(entries[i].first, field);
    PutBigEndian32(uint32(offset), field + 4);
    PutBigEndian32(uint32(body.size()), field + 8);
    std::copy(body.begin(), body.end(), bytes.begin() + std::ptrdiff_t(offset));
    offset += body.size();
  }
  return bytes;
}

void FileInfoToBytes(const FileInfo& info, uint8 bytes[16]) {
  PutBigEndian32(info.fileType, bytes);
  PutBigEndian32(info.fileCreator, bytes + 4);
  put16(info.finderFlags, bytes + 8);
  put16(uint16(info.location.v), bytes + 10);
  put16(uint16(info.location.h), bytes + 12);
  put16(info.reservedField, bytes + 14);
}

FileInfo FileInfoFromBytes(const uint8 bytes[16]) {
  FileInfo info{};
  info.fileType = get32(bytes);
  info.fileCreator = get32(bytes + 4);
  info.finderFlags = get16(bytes + 8);
  // The cast restores the sign of a coordinate: 0xFFFF reads back as -1.
  info.location.v = int16(get16(bytes + 10));
  info.location.h = int16(get16(bytes + 12));
  info.reservedField = get16(bytes + 14);
  return info;
}
