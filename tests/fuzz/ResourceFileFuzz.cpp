// Classic resource files (the resource fork's format): the header, the map
// and every body's length word, read from bytes in memory. Every entry the
// reader accepts must lie inside the file. The same bytes followed by a
// long run of zeros (a sparse hole, which costs a file nothing on disk)
// make a file longer than the format addresses: it must be refused before
// anything its header claims is read or allocated.
#include <algorithm>
#include <cstring>

#include "platform/resources/ResourceFileFormat.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Zeros past the input, as a hole reads.
constexpr uint64_t kHoleBytes = 2 * uint64_t(kResourceMostFileBytes);

ResourceFileContents readAs(const uint8_t* data, size_t size, uint64_t fileSize, OSErr* err) {
  auto read = [data, size, fileSize](uint64_t offset, size_t count, uint8_t* into) {
    if (offset > fileSize || count > fileSize - offset) return false;
    size_t inData = offset >= size ? 0 : size_t(std::min<uint64_t>(count, size - offset));
    if (inData > 0) std::memcpy(into, data + offset, inData);
    std::memset(into + inData, 0, count - inData);
    return true;
  };
  ResourceFileContents contents;
  *err = ReadResourceFile(read, fileSize, &contents);
  return contents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OSErr err = noErr;
  readAs(data, size, size + kHoleBytes, &err);
  FuzzCheck(err != noErr, "a file longer than the resource format addresses was accepted");
  ResourceFileContents contents = readAs(data, size, size, &err);
  if (err != noErr) return 0;
  for (const ResourceEntry& entry : contents.entries) {
    uint64_t body = uint64_t(contents.dataAreaStart) + entry.dataOffset + 4;
    FuzzCheck(body <= size && entry.size <= size - body, "an accepted resource lies outside the file");
  }
  return 0;
}
