#include "files/FinderIcon.h"

#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "files/IconPicture.h"
#include "platform/memory/MacMemory.h"
#include "platform/resources/Resources.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"

namespace {

constexpr int32 kIconPixels = kIconSide * kIconSide;
constexpr int32 kColourElementOffset = 8;
constexpr int32 kMaskElementOffset = kColourElementOffset + 8 + 4 * kIconPixels;
static_assert(kMaskElementOffset + 8 + kIconPixels == kIconFamilyBytes, "the icon family's layout");

uint8* putBigEndian32(uint8* at, uint32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) *at++ = uint8(value >> shift);
  return at;
}

// The icon's name as a Pascal string: its length, then its bytes.
constexpr unsigned char kIconPascalName[] = "\013custom icon";
static_assert(sizeof kIconPascalName == sizeof kCustomIconName + 1 && kIconPascalName[0] == sizeof kCustomIconName - 1);

// Takes every 'icns' -16455 out of the current resource file.
void removeOldIcons() {
  while (Handle old = Get1Resource(kCustomIconType, kCustomIconID)) {
    RemoveResource(old);
    if (ResError() != noErr) return;
    DisposeHandle(old);
  }
}

// Adds the icon (which then belongs to the Resource Manager, or is disposed
// here) to the open fork and writes it; the first error.
OSErr storeIcon(ResFileRefNum fork, Handle icon) {
  removeOldIcons();
  OSErr err = ResError() == resNotFound ? noErr : ResError();
  if (!err) {
    AddResource(icon, kCustomIconType, kCustomIconID, kIconPascalName);
    err = ResError();
  }
  if (err) {
    DisposeHandle(icon);
    return err;
  }
  UpdateResFile(fork);
  return ResError();
}

// Writes the icon into the file's resource fork and, when that succeeded,
// sets the custom-icon flag; the current resource file is kept.
OSErr writeIconResource(const FSRef* file, Handle icon) {
  ResFileRefNum kept = CurResFile();
  FileInfo info{};
  OSErr infoErr = nuGetFileInfo(file, &info);
  ResFileRefNum fork = FSOpenResFile(file, fsRdWrPerm);  // makes the fork when missing
  if (fork < 0) {
    DisposeHandle(icon);
    return ResError();
  }
  UseResFile(fork);
  OSErr err = storeIcon(fork, icon);
  UseResFile(kept);
  CloseResFile(fork);
  if (!err) err = ResError();
  if (!err) err = infoErr;
  if (err) return err;
  info.finderFlags |= kHasCustomIcon;
  return nuSetFileInfo(file, &info);
}

}  // namespace

void WriteIconFamily(const PyramidDescriptor* canvas, uint8* bytes) {
  uint8* at = putBigEndian32(bytes, FourCC("icns"));
  at = putBigEndian32(at, kIconFamilyBytes);
  at = putBigEndian32(at, FourCC("it32"));
  at = putBigEndian32(at, 8 + 4 * kIconPixels);
  uint8* mask = bytes + kMaskElementOffset + 8;
  for (int32 y = 0; y < kIconSide; ++y)
    for (int32 x = 0; x < kIconSide; ++x) {
      int32 red, green, blue, alpha;
      get_pyramid_sample_point4call(x, y, canvas, 0, &red, &green, &blue, &alpha);
      *at++ = 0xFF;
      *at++ = uint8(red);
      *at++ = uint8(green);
      *at++ = uint8(blue);
      *mask++ = uint8(alpha);
    }
  at = putBigEndian32(at, FourCC("t8mk"));
  putBigEndian32(at, 8 + kIconPixels);
}

OSErr MaybeAddOSXIconCore(PyramidDescriptor* picture, const FSRef* file) {
  if (!picture || !file) return paramErr;
  PyramidDescriptor canvas{};
  InitPyramidProcs_from_another_pyr(&canvas, picture);
  if (!TryToAllocatePyramid_new(&canvas, kIconSide, kIconSide, kPyrColor32bit, kPyrEdgeClamp)) return memFullErr;
  PaintLovelyPreview(picture, &canvas);
  Handle icon = NewHandle(kIconFamilyBytes);
  if (icon) WriteIconFamily(&canvas, reinterpret_cast<uint8*>(*icon));
  DisposePyramidData(&canvas);
  return icon ? writeIconResource(file, icon) : memFullErr;
}

OSErr MaybeAddOSXIcon(PyramidDescriptor* picture, const FSRef* file) {
  OSErr err = MaybeAddOSXIconCore(picture, file);
  OSErr dated = file ? MacSetModDateToNow(file) : paramErr;
  return err ? err : dated;
}
