// AppleDouble sidecars: any bytes as an item's "._" file, then everything a
// run does with one: read the Finder information and the resource fork,
// store new Finder information, and grow the fork. A damaged sidecar must
// be refused and left alone; a sound one may be laid out anew, but never
// grow beyond its own bytes plus what was stored. Each input runs twice:
// as it is, and followed by a sparse hole far longer than a resource fork
// may be, so that entries may declare giant lengths that the file seems to
// hold: no fork may then read longer than the resource format addresses.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "files/FinderInfo.h"
#include "platform/files/Forks.h"
#include "platform/resources/ResourceFileFormat.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// What the calls below may add to a sidecar: a new table of two more
// entries, a Finder information entry and the bytes appended to the fork.
constexpr size_t kMostGrowth = 26 + 2 * 12 + 32 + 16;
// The hole after the input in the second run.
constexpr uint64_t kHoleBytes = 2 * uint64_t(kResourceMostFileBytes);

void readWholeFork(const FSRef& ref) {
  FSIORefNum refNum = 0;
  if (FSOpenFork(&ref, ForkKind::resource, fsRdPerm, &refNum) != noErr) return;
  int64_t size = 0;
  FSGetForkSize(refNum, &size);
  FuzzCheck(size >= 0 && size <= int64_t(kResourceMostFileBytes), "a fork longer than the resource format addresses");
  std::vector<uint8> chunk(1 << 16);
  for (int64_t at = 0; at < size; at += int64_t(chunk.size()))
    if (FSReadFork(refNum, fsFromStart, at, uint32(chunk.size()), chunk.data(), nullptr) != noErr) break;
  FSCloseFork(refNum);
}

void growFork(const FSRef& ref) {
  FSIORefNum refNum = 0;
  if (FSOpenFork(&ref, ForkKind::resource, fsRdWrPerm, &refNum) != noErr) return;
  const char more[16] = "sixteen bytes..";
  FSWriteFork(refNum, fsFromLEOF, 0, sizeof more, more, nullptr);
  FSCloseFork(refNum);
}

// The file's length and its first count bytes.
uint64_t lengthOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}
std::string firstBytes(const std::string& path, size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), std::streamsize(count));
  bytes.resize(size_t(in.gcount()));
  return bytes;
}

void runOn(const FuzzFiles& files, const uint8_t* data, size_t size, uint64_t hole) {
  files.clear();
  const uint8 item[] = "data";
  files.write("item", item, 4);
  files.write("._item", data, size);
  const std::string sidecar = files.pathOf("._item");
  if (hole > 0) FuzzCheck(::truncate(sidecar.c_str(), off_t(size + hole)) == 0, "cannot make the sparse sidecar");
  FSRef ref = files.refOf("item");
  FileInfo info{};
  bool readable = nuGetFileInfo(&ref, &info) == noErr;
  readWholeFork(ref);
  info.fileType = FourCC("TEXT");
  info.finderFlags ^= kHasCustomIcon;
  bool stored = nuSetFileInfo(&ref, &info) == noErr;
  FuzzCheck(readable || !stored, "Finder information was stored in a sidecar that could not be read");
  growFork(ref);
  uint64_t length = lengthOf(sidecar);
  if (!readable) {
    bool same = length == size + hole && firstBytes(sidecar, size) == std::string(data, data + size);
    FuzzCheck(same, "a damaged sidecar was changed");
  }
  FuzzCheck(length <= size + hole + kMostGrowth, "a sidecar grew beyond its bytes and what was stored");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFiles files;
  runOn(files, data, size, 0);
  runOn(files, data, size, kHoleBytes);
  return 0;
}
