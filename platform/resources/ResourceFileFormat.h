// The classic resource file's byte layout: reading a file's map and laying
// out a new file, with no file I/O of its own.
//
// Reading checks every offset and length against the file before using it,
// so a damaged file is refused (eofErr when even the header is missing,
// mapReadErr otherwise) and nothing outside the file is ever read. Laying out
// produces what the platform's own reader expects: header, reserved bytes,
// data area from byte 256, then the map. It refuses entries that would break
// the format's limits (see LayOutResourceFile). All numbers are big-endian.
// The format addresses at most 16 MiB of resource data: a file or resource
// fork longer than kResourceMostFileBytes is damaged, never read, copied or
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/mactypes/MacTypes.h"

// File layout (offsets from the start of the file):
//    0  u32  offset of the data area
//    4  u32  offset of the map
//    8  u32  length of the data area
//   12  u32  length of the map
//   16  240 bytes reserved for the system and the application (we write 0)
// The data area holds each resource body as a u32 length and then the bytes.
//
// Map layout (offsets from the start of the map):
//    0  16 bytes  copy of the file header (we write the header again)
//   16  u32  reserved for the handle to the next map (0)
//   20  u16  reserved for the file reference number (0)
//   22  u16  map attributes
//   24  u16  offset from the map to the type list
//   26  u16  offset from the map to the name list
// Type list (offsets from the start of the type list):
//    0  u16  number of types - 1 (0xFFFF for none)
//    2  then per type, 8 bytes:
//         0  u32  resource type
//         4  u16  number of resources of this type - 1
//         6  u16  offset from the type list to this type's reference list
// Reference list entry, 12 bytes:
//    0  s16  resource id
//    2  u16  offset from the name list to the name, 0xFFFF for none
//    4  u8   resource attributes
//    5  u24  offset from the data area to the body's length word
//    8  u32  reserved for the resource's handle (0)
// Name list: Pascal strings (a length byte, then up to 255 bytes).
constexpr uint32_t kResourceHeaderLength = 16;
constexpr uint32_t kResourceDataAreaStart = 256;
constexpr uint32_t kResourceMapHeaderLength = 28;
constexpr uint32_t kResourceTypeEntryLength = 8;
constexpr uint32_t kResourceReferenceLength = 12;
constexpr uint16_t kResourceNoName = 0xFFFF;
constexpr uint32_t kResourceMaxDataOffset = 0xFFFFFF;  // 24-bit body offsets
// The data area: 16 MiB of bodies (one body as long, or many shorter) and
// the length word of the one that fills it.
constexpr uint32_t kResourceMostDataBytes = (16u << 20) + 4;
// A whole file or fork: the data area, the header before it and the map
// after it (below 64 KiB up to the name list, and the names).
constexpr uint32_t kResourceMostFileBytes = 17u << 20;

// One resource as the map describes it.
struct ResourceEntry {
  ResType type = 0;
  int16 id = 0;
  bool hasName = false;
  std::string name;       // Mac Roman bytes, at most 255
  uint8 attributes = 0;
  uint32 dataOffset = 0;  // from the data area to the body's length word
  uint32 size = 0;        // body length in bytes, at most INT32_MAX
};

struct ResourceFileContents {
  uint32 dataAreaStart = 0;  // file offset of the data area
  uint16 mapAttributes = 0;
  std::vector<ResourceEntry> entries;  // in the map's order: grouped by type
};

// Reads count bytes at a file offset into a buffer; false unless all were read.
using ReadFileBytes = std::function<bool(uint64_t offset, size_t count, uint8_t* into)>;

// Reads the header, the map and every body's length word of a file of
// fileSize bytes. noErr, eofErr or mapReadErr (also for a file longer than
// kResourceMostFileBytes). Duplicate type and id pairs
// are kept as the file has them.
OSErr ReadResourceFile(const ReadFileBytes& read, uint64_t fileSize, ResourceFileContents* contents);

struct ResourceFileLayout {
  std::vector<uint8_t> head;          // header and reserved bytes, at offset 0
  std::vector<size_t> order;          // entry indices in the order the bodies follow
  std::vector<uint32_t> dataOffsets;  // per entry: offset of its length word in the data area
  std::vector<uint8_t> map;           // follows the last body
};

// Lays out a file holding the entries (type, id, name, attributes and size are
// used; bodies are written by the caller in `order`). Resources of one type
// are kept together, types in order of first appearance. nullopt when the
// result would break the format's limits: the data area must fit in
// kResourceMostDataBytes (so every body starts within the reach of the
// 24-bit offsets), the map up to the name list
// must stay below 64 KiB and so must the start of every name (16-bit
// offsets), which allows about 5400 resources.
std::optional<ResourceFileLayout> LayOutResourceFile(const std::vector<ResourceEntry>& entries,
                                                     uint16 mapAttributes);
