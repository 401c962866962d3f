// Classic resource files (the resource fork's format): the header, the map
// and every body's length word, read from bytes in memory. Every entry the
// reader accepts must lie inside the file.
#include <cstring>

#include "platform/resources/ResourceFileFormat.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto read = [data, size](uint64_t offset, size_t count, uint8_t* into) {
    if (offset > size || count > size - offset) return false;
    if (count > 0) std::memcpy(into, data + offset, count);
    return true;
  };
  ResourceFileContents contents;
  if (ReadResourceFile(read, size, &contents) != noErr) return 0;
  for (const ResourceEntry& entry : contents.entries) {
    uint64_t body = uint64_t(contents.dataAreaStart) + entry.dataOffset + 4;
    FuzzCheck(body <= size && entry.size <= size - body, "an accepted resource lies outside the file");
  }
  return 0;
}
