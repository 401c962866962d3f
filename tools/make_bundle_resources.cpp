// make_bundle_resources OUT.rsrc: writes the plug-in bundle's resource file.
//
// Five 'DATA' resources hold the stamp images the renderer samples: id 1001
// the 512 x 512 terrain ("terrain"), ids 1002..1005 the four 384 x 384
// craters ("crater 1".."crater 4"), one byte per pixel, rows top first. An
// existing OUT.rsrc is replaced. Exit status 0 on success, 1 when the file
// could not be written, 2 for wrong arguments.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tools/StampImages.h"

namespace {

constexpr ResType kStampType = FourCC("DATA");
constexpr int16 kTerrainId = 1001;
constexpr int16 kFirstCraterId = 1002;

// Adds bytes to the current resource file as a named 'DATA' resource.
OSErr addStamp(int16 id, const std::string& name, const std::vector<uint8_t>& bytes) {
  Handle data = NewHandle(int32(bytes.size()));
  if (!data) return MemError();
  std::memcpy(*data, bytes.data(), bytes.size());
  Str255 pascalName;
  pascalName[0] = uint8_t(name.size());
  std::memcpy(pascalName + 1, name.data(), name.size());
  AddResource(data, kStampType, id, pascalName);
  OSErr err = ResError();
  if (err != noErr) DisposeHandle(data);  // still ours when refused
  return err;
}

OSErr addAllStamps() {
  OSErr err = addStamp(kTerrainId, "terrain", MakeTerrainStamp());
  for (int index = 0; index < kCraterStampCount && err == noErr; ++index)
    err = addStamp(int16(kFirstCraterId + index), "crater " + std::to_string(index + 1), MakeCraterStamp(index));
  return err;
}

OSErr writeResourceFile(const char* path) {
  OSErr err = CreateResourceFile(path);
  if (err != noErr) return err;
  ResFileRefNum file = OpenResourceFile(path, fsRdWrPerm);
  if (file < 0) return ResError();
  err = addAllStamps();
  CloseResFile(file);  // writes what was added
  return err != noErr ? err : ResError();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bundle_resources OUT.rsrc\n");
    return 2;
  }
  // A resource file keeps what it holds, so start from none (a folder of
  // that name is refused, not removed).
  if (::unlink(argv[1]) != 0 && errno != ENOENT) {
    std::fprintf(stderr, "make_bundle_resources: cannot replace %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  OSErr err = writeResourceFile(argv[1]);
  if (err != noErr) {
    std::fprintf(stderr, "make_bundle_resources: cannot write %s (error %d)\n", argv[1], err);
    return 1;
  }
  return 0;
}
