// AppleDouble sidecars: any bytes as an item's "._" file, then everything a
// run does with one: read the Finder information and the resource fork,
// store new Finder information, and grow the fork. A damaged sidecar must
// be refused and left alone; a sound one may be laid out anew, but never
// grow beyond its own bytes plus what was stored.
#include "files/FinderInfo.h"
#include "platform/files/Forks.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// What the calls below may add to a sidecar: a new table of two more
// entries, a Finder information entry and the bytes appended to the fork.
constexpr size_t kMostGrowth = 26 + 2 * 12 + 32 + 16;

void readWholeFork(const FSRef& ref) {
  FSIORefNum refNum = 0;
  if (FSOpenFork(&ref, ForkKind::resource, fsRdPerm, &refNum) != noErr) return;
  int64_t size = 0;
  FSGetForkSize(refNum, &size);
  FuzzCheck(size >= 0 && size <= int64_t(UINT32_MAX), "a fork size outside its 32-bit field");
  uint8 chunk[4096];
  for (int64_t at = 0; at < size; at += int64_t(sizeof chunk))
    if (FSReadFork(refNum, fsFromStart, at, sizeof chunk, chunk, nullptr) != noErr) break;
  FSCloseFork(refNum);
}

void growFork(const FSRef& ref) {
  FSIORefNum refNum = 0;
  if (FSOpenFork(&ref, ForkKind::resource, fsRdWrPerm, &refNum) != noErr) return;
  const char more[16] = "sixteen bytes..";
  FSWriteFork(refNum, fsFromLEOF, 0, sizeof more, more, nullptr);
  FSCloseFork(refNum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFiles files;
  files.clear();
  const uint8 item[] = "data";
  files.write("item", item, 4);
  files.write("._item", data, size);
  FSRef ref = files.refOf("item");
  FileInfo info{};
  bool readable = nuGetFileInfo(&ref, &info) == noErr;
  readWholeFork(ref);
  info.fileType = FourCC("TEXT");
  info.finderFlags ^= kHasCustomIcon;
  bool stored = nuSetFileInfo(&ref, &info) == noErr;
  FuzzCheck(readable || !stored, "Finder information was stored in a sidecar that could not be read");
  growFork(ref);
  std::string after = files.read("._item");
  if (!readable) FuzzCheck(after == std::string(data, data + size), "a damaged sidecar was changed");
  FuzzCheck(after.size() <= size + kMostGrowth, "a sidecar grew beyond its bytes and what was stored");
  return 0;
}
