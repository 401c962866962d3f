/*
 * Reads the map of a resource file into entries, and lays entries out as the header and map of a
 * new file. Reading checks the header, loads the whole map, then follows the type list to each
 * reference, its name and its body's length; the bodies themselves are not loaded. Laying out
 * groups the entries by type, gives each body an offset in the data area and builds the map from
 * those offsets.
 */
#include "platform/resources/ResourceFileFormat.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "platform/mactypes/MacErrors.h"

namespace {

// Numbers in the file are big-endian whatever the host's order, and combining single bytes puts no
// alignment demand on p.
uint16_t be16(const uint8_t* p) { return uint16_t(uint16_t(p[0]) << 8 | p[1]); }
uint32_t be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | be24(p + 1); }

// Keeps only the low 8 bits, which lets the wider writers pass a value on unmasked: put32 of
// 0x12345678 writes 0x1234, then the low half 0x5678.
void put8(std::vector<uint8_t>& out, uint32_t value) { out.push_back(uint8_t(value)); }
void put16(std::vector<uint8_t>& out, uint32_t value) {
  put8(out, value >> 8);
  put8(out, value);
}
void put24(std::vector<uint8_t>& out, uint32_t value) {
  put8(out, value >> 16);
  put16(out, value);
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value >> 16);
  put16(out, value);
}

struct FileHeader {
  uint32_t dataOffset = 0;
  uint32_t mapOffset = 0;
  uint32_t dataLength = 0;
  uint32_t mapLength = 0;
};

OSErr readHeader(const ReadFileBytes& read, uint64_t fileSize, FileHeader* header) {
  uint8_t bytes[kResourceHeaderLength];
  if (fileSize > kResourceMostFileBytes) return mapReadErr;
  if (fileSize < kResourceHeaderLength || !read(0, kResourceHeaderLength, bytes)) return eofErr;
  header->dataOffset = be32(bytes);
  header->mapOffset = be32(bytes + 4);
  header->dataLength = be32(bytes + 8);
  header->mapLength = be32(bytes + 12);
  // Added in 64 bits, because in 32 bits 0xFFFFFFF0 + 0x20 would wrap to 0x10 and seem to fit.
  bool dataInside = uint64_t(header->dataOffset) + header->dataLength <= fileSize;
  bool mapInside = uint64_t(header->mapOffset) + header->mapLength <= fileSize;
  // The 2 extra bytes are the type count. parse relies on this test when it reads the fixed map
  // fields without one of its own.
  bool mapBigEnough = header->mapLength >= kResourceMapHeaderLength + 2;
  return dataInside && mapInside && mapBigEnough ? noErr : mapReadErr;
}

// Walks a map held in memory. Every access first checks that the span it
// needs lies inside the map (or, for body lengths, inside the data area).
class MapParser {
 public:
  MapParser(const ReadFileBytes& read, const FileHeader& header, std::vector<uint8_t> map)
      : read_(read), header_(header), map_(std::move(map)) {}

  OSErr parse(ResourceFileContents* contents) {
    contents->dataAreaStart = header_.dataOffset;
    contents->mapAttributes = be16(&map_[22]);
    typeList_ = be16(&map_[24]);
    nameList_ = be16(&map_[26]);
    if (!holds(typeList_, 2)) return mapReadErr;
    // The field holds the count less one, so 0xFFFF stands for no types: the 16-bit cast turns
    // 65536 into 0.
    uint32_t typeCount = uint16_t(be16(&map_[typeList_]) + 1);
    if (!holds(typeList_ + 2, uint64_t(typeCount) * kResourceTypeEntryLength)) return mapReadErr;
    uint64_t references = 0;
    for (uint32_t t = 0; t < typeCount; ++t) {
      const uint8_t* entry = &map_[typeList_ + 2 + t * kResourceTypeEntryLength];
      // Not wrapped like the type count: a listed type has at least one reference, and 0xFFFF
      // means 65536.
      uint32_t count = uint32_t(be16(entry + 4)) + 1;
      // Reference list offsets count from the type list's own start, not the map's.
      uint64_t start = uint64_t(typeList_) + be16(entry + 6);
      // Reference lists of a sound file never overlap, so they cannot hold
      // more entries than the map has room for; this bounds the work a
      // damaged map can cause.
      references += count;
      if (references * kResourceReferenceLength + typeCount * kResourceTypeEntryLength > map_.size())
        return mapReadErr;
      if (!holds(start, uint64_t(count) * kResourceReferenceLength)) return mapReadErr;
      for (uint32_t i = 0; i < count; ++i) {
        ResourceEntry resource;
        OSErr err = readReference(start + i * kResourceReferenceLength, be32(entry), &resource);
        if (err != noErr) return err;
        contents->entries.push_back(std::move(resource));
      }
    }
    return noErr;
  }

 private:
  // Subtracting after the first test avoids a sum that a huge count could overflow.
  bool holds(uint64_t at, uint64_t count) const { return at <= map_.size() && count <= map_.size() - at; }

  OSErr readReference(uint64_t at, ResType type, ResourceEntry* resource) {
    // parse has already checked that the whole reference lies in the map. Its last four bytes,
    // after the 24-bit body offset, are not read.
    const uint8_t* p = &map_[at];
    resource->type = type;
    resource->id = int16(be16(p));
    resource->attributes = p[4];
    resource->dataOffset = be24(p + 5);
    uint16_t nameOffset = be16(p + 2);
    if (nameOffset != kResourceNoName) {
      OSErr err = readName(nameOffset, resource);
      if (err != noErr) return err;
    }
    return readBodyLength(resource);
  }

  OSErr readName(uint16_t nameOffset, ResourceEntry* resource) const {
    uint64_t at = uint64_t(nameList_) + nameOffset;
    // The first test covers the length byte that the second one uses. A length of 0 gives an empty
    // name, which still counts as having one.
    if (!holds(at, 1) || !holds(at + 1, map_[at])) return mapReadErr;
    resource->hasName = true;
    resource->name.assign(reinterpret_cast<const char*>(&map_[at + 1]), map_[at]);
    return noErr;
  }

  OSErr readBodyLength(ResourceEntry* resource) const {
    uint64_t at = resource->dataOffset;
    uint8_t length[4];
    // The offset is relative to the data area while read_ takes a file position. Testing the
    // bounds first avoids reading a length from beyond the area.
    if (at + 4 > header_.dataLength || !read_(header_.dataOffset + at, 4, length)) return mapReadErr;
    resource->size = be32(length);
    if (resource->size > uint32_t(INT32_MAX) || at + 4 + resource->size > header_.dataLength)
      return mapReadErr;
    return noErr;
  }

  // Both references must outlive the parser; ReadResourceFile uses it as a temporary within one
  // statement.
  const ReadFileBytes& read_;
  const FileHeader& header_;
  std::vector<uint8_t> map_;
  uint32_t typeList_ = 0;
  uint32_t nameList_ = 0;
};

// Entry indices grouped by type, types in order of first appearance.
std::vector<std::vector<size_t>> groupByType(const std::vector<ResourceEntry>& entries) {
  std::vector<std::vector<size_t>> groups;
  for (size_t i = 0; i < entries.size(); ++i) {
    // A group starts with the index that created it, so front() is valid here and in buildMap.
    auto same = [&](const std::vector<size_t>& g) { return entries[g.front()].type == entries[i].type; };
    auto found = std::find_if(groups.begin(), groups.end(), same);
    if (found == groups.end()) groups.push_back({i});
    else found->push_back(i);
  }
  return groups;
}

// Places the bodies one after another; the data area's length, or nullopt
// when a body would start beyond the 24-bit offsets' reach.
std::optional<uint32_t> placeBodies(const std::vector<ResourceEntry>& entries,
                                    const std::vector<std::vector<size_t>>& groups,
                                    ResourceFileLayout* layout) {
  uint64_t dataLength = 0;
  layout->dataOffsets.assign(entries.size(), 0);
  for (const auto& group : groups) {
    for (size_t i : group) {
      // Only a body's start has to fit in 24 bits; the last body may run past that limit.
      if (dataLength > kResourceMaxDataOffset || entries[i].size > uint32_t(INT32_MAX)) return std::nullopt;
      layout->dataOffsets[i] = uint32_t(dataLength);
      layout->order.push_back(i);
      // The 4 bytes are the length stored before each body: bodies of 10 and 6 bytes get offsets 0
      // and 14, and a data length of 24.
      dataLength += 4 + uint64_t(entries[i].size);
    }
  }
  return uint32_t(dataLength);  // at most 16 MiB + 4 + 2 GiB: fits
}

// The largest map buildMap makes: the name list starts below 64 KiB and
// the last name does too.
constexpr uint32_t kMostMapBytes = 0xFFFF + 0xFFFF + 256;
static_assert(uint64_t(kResourceDataAreaStart) + kResourceMostDataBytes + kMostMapBytes <= kResourceMostFileBytes,
              "every file laid out here must read back");

// The map with its first 16 bytes left zero for the header copy; nullopt
// when a 16-bit offset would overflow.
std::optional<std::vector<uint8_t>> buildMap(const std::vector<ResourceEntry>& entries,
                                             const std::vector<std::vector<size_t>>& groups,
                                             const ResourceFileLayout& layout, uint16 mapAttributes) {
  // Names follow the last reference, so their start is known before anything is written. One type
  // with two resources gives 28 + 2 + 8 + 24 = 62.
  uint64_t nameList = kResourceMapHeaderLength + 2 + groups.size() * kResourceTypeEntryLength +
                      entries.size() * kResourceReferenceLength;
  if (nameList > 0xFFFF) return std::nullopt;
  std::vector<uint8_t> map(kResourceHeaderLength, 0), names;
  put32(map, 0);
  put16(map, 0);
  put16(map, mapAttributes);
  put16(map, kResourceMapHeaderLength);
  put16(map, uint32_t(nameList));
  put16(map, uint32_t(groups.size() - 1));  // no types: 0xFFFF
  // Counted from the type list, the first reference list comes after the 2-byte count and the type
  // entries: with two types, 2 + 2 * 8 = 18.
  uint32_t referenceList = 2 + uint32_t(groups.size()) * kResourceTypeEntryLength;
  for (const auto& group : groups) {
    put32(map, entries[group.front()].type);
    put16(map, uint32_t(group.size() - 1));
    put16(map, referenceList);
    referenceList += uint32_t(group.size()) * kResourceReferenceLength;
  }
  // The order runs group by group, so the references land where the list offsets written above
  // say.
  for (size_t i : layout.order) {
    const ResourceEntry& entry = entries[i];
    // A name at offset kResourceNoName would read back as no name at all, and the length byte
    // cannot hold more than 255.
    if (entry.hasName && (names.size() >= kResourceNoName || entry.name.size() > 255)) return std::nullopt;
    put16(map, uint16_t(entry.id));
    put16(map, entry.hasName ? uint32_t(names.size()) : kResourceNoName);
    put8(map, entry.attributes);
    put24(map, layout.dataOffsets[i]);
    put32(map, 0);
    if (entry.hasName) {
      put8(names, uint32_t(entry.name.size()));
      names.insert(names.end(), entry.name.begin(), entry.name.end());
    }
  }
  map.insert(map.end(), names.begin(), names.end());
  return map;
}

}  // namespace

// A failure in the header or the map read leaves contents untouched. After that it is reset and
// filled step by step, so a damaged map can leave some entries behind with the error.
OSErr ReadResourceFile(const ReadFileBytes& read, uint64_t fileSize, ResourceFileContents* contents) {
  FileHeader header;
  OSErr err = readHeader(read, fileSize, &header);
  if (err != noErr) return err;
  std::vector<uint8_t> map(header.mapLength);
  if (!read(header.mapOffset, map.size(), map.data())) return mapReadErr;
  *contents = ResourceFileContents{};
  return MapParser(read, header, std::move(map)).parse(contents);
}

std::optional<ResourceFileLayout> LayOutResourceFile(const std::vector<ResourceEntry>& entries,
                                                     uint16 mapAttributes) {
  std::vector<std::vector<size_t>> groups = groupByType(entries);
  ResourceFileLayout layout;
  std::optional<uint32_t> dataLength = placeBodies(entries, groups, &layout);
  // The data limit is the one the static_assert above counts on to keep the finished file within
  // the size readHeader accepts.
  if (!dataLength || *dataLength > kResourceMostDataBytes) return std::nullopt;
  std::optional<std::vector<uint8_t>> map = buildMap(entries, groups, layout, mapAttributes);
  if (!map) return std::nullopt;
  std::vector<uint8_t> header;
  put32(header, kResourceDataAreaStart);
  // The map follows the data area without a gap.
  put32(header, kResourceDataAreaStart + *dataLength);
  put32(header, *dataLength);
  put32(header, uint32_t(map->size()));
  // The map opens with a copy of the file header, in the 16 bytes buildMap left for it.
  std::copy(header.begin(), header.end(), map->begin());
  layout.head = header;
  // Zeros fill the space up to the data area, so the first body's length comes straight after
  // head. Bodies must then be written in layout.order to match their offsets.
  layout.head.resize(kResourceDataAreaStart, 0);
  layout.map = std::move(*map);
  return layout;
}
