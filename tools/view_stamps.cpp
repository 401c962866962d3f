// view_stamps OUTDIR: writes the stamp images as binary PGM files
// (terrain.pgm, crater0.pgm .. crater3.pgm) so they can be looked at.
#include <cstdio>
#include <string>

#include "tools/StampImages.h"

namespace {

// pixels must hold side * side bytes, top row first, which is the order a binary PGM stores after
// its text header.
bool WritePgm(const std::string& path, const std::vector<uint8_t>& pixels, int side) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fprintf(file, "P5\n%d %d\n255\n", side, side);
  const bool written = std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
  // Closing flushes the buffer, so a late write error shows up only here; it comes first so that
  // the file is closed even after a short write.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: view_stamps OUTDIR\n");
    return 2;
  }
  const std::string directory = argv[1];
  bool ok = WritePgm(directory + "/terrain.pgm", MakeTerrainStamp(), kTerrainStampSide);
  for (int index = 0; index < kCraterStampCount; ++index) {
    const std::string name = directory + "/crater" + std::to_string(index) + ".pgm";
    // The write stands before ok, so the remaining images are still tried after a failure.
    ok = WritePgm(name, MakeCraterStamp(index), kCraterStampSide) && ok;
  }
  if (!ok) std::fprintf(stderr, "view_stamps: could not write into %s\n", directory.c_str());
  return ok ? 0 : 1;
}
