// The AppleDouble version 2 format (RFC 1740): the "._name" sidecar that
// carries a file's Finder information and resource fork on volumes that
// hold only data, as the platform itself writes it there. Byte layout only;
// no file I/O of its own.
//
// Layout, all numbers big-endian:
//    0  u32  magic 0x00051607
//    4  u32  version 0x00020000
//    8  16 bytes of filler (we write zeros)
//   24  u16  number of entries
//   26  per entry 12 bytes: u32 entry id, u32 offset from the start of the
//       file, u32 length
// Entry 9, Finder information: 32 bytes, the 16 of FileInfo (type, creator,
// flags, location v then h, reserved) and 16 of extended Finder information.
// Entry 2, the resource fork: its bytes as they are.
// Reading checks that every entry lies after the table and inside the file,
// that no id comes twice and that no two entries share a byte, so a damaged
// sidecar is refused and nothing outside it is ever read or written (nor
// one body copied many times over when it is laid out anew). A sidecar may
// declare a long entry over a sparse hole of a few bytes on disk, so the
// entries' lengths are bounded too: a resource fork longer than the
// resource format can address (kResourceMostFileBytes), or other entries
// longer than kAppleDoubleMostOtherBytes together, make the sidecar damaged. Laying out puts the
// entries right after the table in the order given; callers give the
// resource fork last, so that it can grow at the end of the file.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/files/FileTypes.h"

constexpr uint32 kAppleDoubleMagic = 0x00051607;
constexpr uint32 kAppleDoubleVersion = 0x00020000;
constexpr uint32 kAppleDoubleHeaderLength = 26;
constexpr uint32 kAppleDoubleEntryLength = 12;
constexpr uint32 kAppleDoubleResourceFork = 2;
constexpr uint32 kAppleDoubleFinderInfo = 9;
constexpr uint32 kAppleDoubleFinderInfoLength = 32;
// Every entry but the resource fork, together: Finder information with the
// extended attributes the platform keeps in it (at most 64 KiB) and the
// small entries of other writers.
constexpr uint32 kAppleDoubleMostOtherBytes = 1u << 20;

struct AppleDoubleEntry {
  uint32 id;
  uint32 offset;
  uint32 length;
};

// Reads count bytes at offset into the buffer; false when it cannot.
using ReadSidecarBytes = std::function<bool(uint64_t offset, size_t count, uint8* into)>;

// The entry table of a sidecar of fileSize bytes; false when it is not
// AppleDouble version 2, an entry lies over the table or past the end, an
// id comes twice, two entries overlap or the entries are longer than their
// bounds.
bool ReadAppleDoubleEntries(const ReadSidecarBytes& read, uint64_t fileSize, std::vector<AppleDoubleEntry>* entries);

// The entry of that id, or null.
const AppleDoubleEntry* FindAppleDoubleEntry(const std::vector<AppleDoubleEntry>& entries, uint32 id);

// Where the length field of the index-th entry of the table lies.
uint64_t AppleDoubleLengthFieldOffset(size_t index);

// A whole sidecar holding the given entries (id and bytes), in that order.
std::vector<uint8> LayOutAppleDouble(const std::vector<std::pair<uint32, std::vector<uint8>>>& entries);

// Finder information to and from its 16 big-endian bytes.
void FileInfoToBytes(const FileInfo& info, uint8 bytes[16]);
FileInfo FileInfoFromBytes(const uint8 bytes[16]);

// Big-endian 32-bit value, as the table stores it.
void PutBigEndian32(uint32 value, uint8* bytes);
