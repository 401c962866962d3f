/*
 * Sets up a renderer instance with pyramids and an ICC profile built byte by byte. The constructor
 * hands the profile over through the host record as a pointer to a pointer, with its size beside
 * it.
 */
#include "tests/support/ExportInstance.h"

#include <cstring>
#include <string>

#include "plugin/RenderDriving.h"
#include "render/RowStep.h"

namespace {

// A depth other than 8 or 16 counts as 32 bits.
int16 modeOfDepth(int depth) {
  return depth == 8 ? plugInModeRGBColor : depth == 16 ? plugInModeRGB48 : plugInModeRGB96;
}

// ICC numbers are big-endian: 144 is stored as 00 00 00 90.
void put32(std::vector<uint8>& b, size_t at, uint32 v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8(v >> (24 - 8 * i));
}

void putText(std::vector<uint8>& b, size_t at, const char* text) { std::memcpy(&b[at], text, std::strlen(text)); }

}  // namespace

ExportInstance::ExportInstance(int32 width, int32 height, int depth)
    : RenderInstance(width, height, modeOfDepth(depth), depth), profile(TestIccProfile()) {
  MaybeAllocatePyramids(&globals);
  // The record points at profileBytes, which points into the vector's storage. Resizing profile,
  // or copying the instance, would leave these pointers on the wrong memory.
  profileBytes = reinterpret_cast<char*>(profile.data());
  record.iCCprofileData = &profileBytes;
  record.iCCprofileSize = int32(profile.size());
  record.canUseICCProfiles = 1;
}

std::vector<uint8> TestIccProfile() {
  const std::string description = "Kesmara test profile";
  constexpr size_t kDescAt = 144;
  // 12 + 20 + 1 + 8 + 3 + 67 = 111 bytes, the final 1 being the text's NUL. After the 128-byte
  // header, the tag count and one 12-byte tag entry the data starts at 144, so the profile has 255
  // bytes.
  size_t descSize = 12 + description.size() + 1 + 8 + 3 + 67;
  std::vector<uint8> b(kDescAt + descSize, 0);
  put32(b, 0, uint32(b.size()));
  putText(b, 4, "none");
  put32(b, 8, 0x02100000);  // version 2.1
  putText(b, 12, "mntr");
  putText(b, 16, "RGB ");
  putText(b, 20, "XYZ ");
  put32(b, 24, (2026u << 16) | 1u);  // 2026-01-01
  put32(b, 28, 1u << 16);
  putText(b, 36, "acsp");
  put32(b, 68, 0x0000F6D6);  // D50 illuminant
  put32(b, 72, 0x00010000);
  put32(b, 76, 0x0000D32D);
  put32(b, 128, 1);  // one tag: the description
  putText(b, 132, "desc");
  put32(b, 136, kDescAt);
  put32(b, 140, uint32(descSize));
  putText(b, kDescAt, "desc");
  put32(b, kDescAt + 8, uint32(description.size() + 1));
  putText(b, kDescAt + 12, description.c_str());
  return b;
}
