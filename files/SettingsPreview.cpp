#include "files/SettingsPreview.h"

#include <algorithm>

#include "files/ForkValues.h"

namespace {

constexpr int32 kNoPreview = 0;
constexpr int32 kLegacyBytesPerPixel = 3;

// Reads the stored width and height and records them, clamped to 0..128.
OSErr readPreviewSize(Globals* globals, int16 refNum) {
  int32 width = 0, height = 0;
  OSErr err = NewRdSInt32(&width, refNum);
  if (!err) err = NewRdSInt32(&height, refNum);
  if (err) return err;
  globals->previewWidth = std::clamp(width, 0, kPreviewSideLimit);
  globals->previewHeight = std::clamp(height, 0, kPreviewSideLimit);
  return noErr;
}

// Reads the block's first word; false when the block ends there (no picture
// or a failed read, whose status is in *err).
bool blockHoldsPicture(Globals* globals, int16 refNum, OSErr* err) {
  globals->previewWidth = globals->previewHeight = 0;
  int32 kind = kNoPreview;
  *err = NewRdSInt32(&kind, refNum);
  return !*err && kind != kNoPreview;
}

}  // namespace

OSErr WriteSettingsPreview(int16 refNum) { return wrSInt32(kNoPreview, refNum); }

OSErr ReadSettingsPreview(Globals* globals, int16 refNum) {
  OSErr err = noErr;
  if (!blockHoldsPicture(globals, refNum, &err)) return err;
  int32 byteCount = 0;
  err = readPreviewSize(globals, refNum);
  if (!err) err = NewRdSInt32(&byteCount, refNum);
  return err ? err : IgnoreBytes(byteCount, refNum);
}

OSErr ReadLegacySettingsPreview(Globals* globals, int16 refNum) {
  OSErr err = noErr;
  if (!blockHoldsPicture(globals, refNum, &err)) return err;
  if ((err = readPreviewSize(globals, refNum))) return err;
  return IgnoreBytes(globals->previewWidth * globals->previewHeight * kLegacyBytesPerPixel, refNum);
}
