/*
 * Turns a GIF or JPEG satellite picture into the one-channel cloud map and records its size and
 * Earth disk in Storage. The file routes load the bytes and hand them to the byte routes, which
 * check the size before decoding, replace the old map through allocateCloudMap, fill level 0 and
 * end in finishCloudMap. realCloudsLoaded drops to 0 when the old map goes and returns to 1 once
 * the new one is complete. GIF overlay repair and the dark disk search work on level 0, so both
 * run before finishCloudMap.
 */
#include "clouds/CloudPicture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "clouds/CloudGif.h"
#include "clouds/CloudJpeg.h"
#include "clouds/GifLibrary.h"
#include "files/FileRefs.h"
#include "files/StringHelpers.h"
#include "platform/files/FileManager.h"
#include "platform/files/Forks.h"
#include "platform/mactypes/MacErrors.h"
#include "pyramids/LevelReduction.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"

namespace {

constexpr float kByteToUnit = 0.003921568627451f;
constexpr int kMaximumHealPasses = 4;

// An empty or oversized file comes back as eofErr, which MassageGIFClouds turns into its own
// result code. Once opened, the file is closed on every path, and a close error counts only when
// nothing failed before it.
OSErr readPicture(const FSRef* file, std::vector<uint8>* bytes) {
  int16 refNum = 0;
  if (OSErr err = OpenAFileRef(file, &refNum, 0, kFileKindAny)) return err;
  int64_t size = 0;
  OSErr err = FSGetForkSize(refNum, &size);
  if (!err && (size <= 0 || size > kMaximumCloudPictureBytes)) err = eofErr;
  if (!err) {
    bytes->resize(size_t(size));
    // The size limit of 64 MB keeps this cast, and the callers' casts to int32, within range.
    err = FSReadFork(refNum, fsFromStart, 0, uint32(size), bytes->data(), nullptr);
  }
  OSErr closed = QemCloseFile(refNum);
  return err ? err : closed;
}

// A grey level 0..255 through the source's window, as a cloud byte.
uint8 windowed(int32 grey, const CloudDescriptor* d) {
  // With black 0.4 and white 1.0, grey 200 gives (0.784 - 0.4) / 0.6 = 0.64, stored as 163, while
  // grey 100 falls below black and gives 0. Equal levels would divide by zero, so the range
  // becomes 1.
  float range = d->whiteLevel - d->blackLevel;
  if (range == 0.0f) range = 1.0f;
  float v = (float(grey) * kByteToUnit - d->blackLevel) / range;
  // Written as a negated test so that NaN also ends as 0 and never reaches the cast.
  if (!(v >= 0.0f)) return 0;
  if (v > 1.0f) return 255;
  return uint8(v * 255.0f);
}

// Clamps a float to an int that lies in lo..hi (NaN gives lo).
int32 clampToInt(float value, int32 lo, int32 hi) {
  // Both bounds are tested before the cast, because converting a float that does not fit an int32
  // is undefined.
  if (!(value >= float(lo))) return lo;
  if (value >= float(hi)) return hi;
  return int32(value);
}

void copyDisk(Storage* s, const CloudDescriptor* d) {
  s->cloudDiskLeft = d->diskLeft, s->cloudDiskWidth = d->diskWidth;
  s->cloudDiskTop = d->diskTop, s->cloudDiskHeight = d->diskHeight;
}

// The old map is discarded before the size test and the allocation, so false means there is no
// cloud map at all. Callers do their own checks first to keep the old map as long as they can.
bool allocateCloudMap(Globals* globals, int32 width, int32 height) {
  Storage* s = globals->storage;
  DisposePyramidData(CloudPyramid(globals));
  s->realCloudsLoaded = 0;
  if (int64_t(width) * height > kMaximumCloudPixels) return false;
  return TryToAllocatePyramid_old(CloudPyramid(globals), width, height, 1, kPyrEdgeClamp);
}

void setPictureSize(Storage* s, int32 width, int32 height) {
  s->cloudWidth = width, s->cloudHeight = height;
  s->cloudMaxX = width - 1, s->cloudMaxY = height - 1;
}

// Needs the picture size, the disk rectangle and level 0 in their final state, since the fractions
// and the smaller levels are derived from them. The loaded flag is set only after both.
void finishCloudMap(Globals* globals, int32 source) {
  Storage* s = globals->storage;
  ComputeCloudDiskFractions(s);
  paint_mipmap_of_pyramid(CloudPyramid(globals));
  s->realCloudsLoaded = 1;
  s->cloudPictureSource = source;
}

// ---- GIF overlay repair ---------------------------------------------------------

struct Overlay {
  const GifLibrary* gd;
  gdImagePtr image;
  int32 a, b, replacement;
  // An index of -1 matches no palette entry, so a source with one overlay colour sets the other
  // index to -1.
  bool isOverlay(int32 x, int32 y) const {
    int32 index = gd->getPixel(image, x, y);
    return index == a || index == b;
  }
};

// Repaints (x, y) from the mean of its usable neighbours: 0, or 1 without any.
int healPixel(Globals* globals, const Overlay& o, int32 x, int32 y) {
  PyramidDescriptor* clouds = CloudPyramid(globals);
  int32 sum = 0, count = 0;
  for (int32 dy = -1; dy <= 1; ++dy)
    for (int32 dx = -1; dx <= 1; ++dx) {
      int32 nx = x + dx, ny = y + dy;
      // The bounds test comes before isOverlay, which reads the pixel.
      if ((dx == 0 && dy == 0) || !o.gd->boundsSafe(o.image, nx, ny) || o.isOverlay(nx, ny)) continue;
      sum += get_pyramid_sample_point1(nx, ny, clouds, 0);
      ++count;
    }
  if (count == 0) return 1;
  set_pyramid_sample_point1(x, y, clouds, 0, sum / count);
  // Marking the pixel as no longer overlay lets it serve as a usable neighbour for pixels visited
  // later, even in the same pass.
  o.gd->setPixel(o.image, x, y, o.replacement);
  return 0;
}

void repairOverlay(Globals* globals, const GifLibrary* gd, gdImagePtr image, const CloudDescriptor* d) {
  Overlay o{gd, image, d->healIndexA, d->healIndexB, 0};
  // Picks the first of 0, 1 and 2 that is neither overlay index; otherwise a healed pixel would
  // still count as overlay. With a = 0 and b = 1 the first test gives 1 and the second moves it to
  // 2.
  if (o.a == 0 || o.b == 0) o.replacement = 1;
  if (o.replacement == o.a || o.replacement == o.b) o.replacement = 2;
  globals->healReplacementIndex = o.replacement;
  int32 width = gdImageSX(image), height = gdImageSY(image);
  // The box inside the disk, held to the picture.
  int32 top = clampToInt(std::trunc(d->diskTop), 0, height);
  // The far edges are exclusive in the loops below. A disk with top 15 and height 450 gives bottom
  // 464, so rows 15 to 463 are repaired.
  int32 bottom = clampToInt(std::trunc(d->diskTop + d->diskHeight - 1.0f), 0, height);
  int32 left = clampToInt(std::trunc(d->diskLeft), 0, width);
  int32 right = clampToInt(std::trunc(d->diskLeft + d->diskWidth - 1.0f), 0, width);
  // A pixel wholly surrounded by overlay has nothing to average and waits for a later pass. One
  // still unhealed after the last pass keeps the shade convertGif gave it.
  for (int pass = 0; pass < kMaximumHealPasses; ++pass) {
    int32 unhealed = 0;
    for (int32 y = top; y < bottom; ++y)
      for (int32 x = left; x < right; ++x)
        if (o.isOverlay(x, y)) unhealed += healPixel(globals, o, x, y);
    if (unhealed == 0) break;
  }
}

// Swallows libgd's messages; a failed decode is recognised by its null image instead.
void quietLibrary(int, const char*, va_list) {}

void convertGif(const GifLibrary* gd, gdImagePtr image, const CloudDescriptor* d, Globals* globals) {
  PyramidDescriptor* clouds = CloudPyramid(globals);
  for (int32 y = 0; y < gdImageSY(image); ++y)
    for (int32 x = 0; x < gdImageSX(image); ++x) {
      int32 index = gd->getPixel(image, x, y);
      // A true-colour pixel holds its colour directly, while a palette pixel is an index to look
      // up.
      int32 green = gdImageTrueColor(image) ? gdTrueColorGetGreen(index) : gdImageGreen(image, index);
      set_pyramid_sample_point1(x, y, clouds, 0, windowed(green, d));
    }
}

}  // namespace

// The picture size must be set and nonzero. A disk at left 50 and 400 wide in a picture 500 wide
// gives 0.1 and 0.8.
void ComputeCloudDiskFractions(Storage* s) {
  float inverseWidth = 1.0f / float(s->cloudWidth), inverseHeight = 1.0f / float(s->cloudHeight);
  s->cloudDiskU = inverseWidth * s->cloudDiskLeft;
  s->cloudDiskUSpan = inverseWidth * s->cloudDiskWidth;
  s->cloudDiskV = inverseHeight * s->cloudDiskTop;
  s->cloudDiskVSpan = inverseHeight * s->cloudDiskHeight;
}

void FindDarkDisk(Globals* globals, int32 threshold) {
  Storage* s = globals->storage;
  const PyramidDescriptor* clouds = CloudPyramid(globals);
  int32 width = clouds->levelWidth[0], height = clouds->levelHeight[0];
  // Counting stops at the fifth dark sample, which is enough to decide.
  auto darkColumn = [&](int32 x) {
    int32 dark = 0;
    for (int32 y = 0; y < height && dark <= 4; ++y) dark += get_pyramid_sample_point1(x, y, clouds, 0) < threshold;
    return dark > 4;
  };
  auto darkRow = [&](int32 y) {
    int32 dark = 0;
    for (int32 x = 0; x < width && dark <= 4; ++x) dark += get_pyramid_sample_point1(x, y, clouds, 0) < threshold;
    return dark > 4;
  };
  for (int32 x = 0; x < width; ++x)
    if (s->cloudDiskLeft = float(x); darkColumn(x)) break;
  // The left edge must already be known here. The width is last minus first: dark columns 10 to 90
  // give left 10 and width 80.
  for (int32 x = width - 1; x >= 0; --x)
    if (s->cloudDiskWidth = float(x) - s->cloudDiskLeft; darkColumn(x)) break;
  for (int32 y = 0; y < height; ++y)
    if (s->cloudDiskTop = float(y); darkRow(y)) break;
  for (int32 y = height - 1; y >= 0; --y)
    if (s->cloudDiskHeight = float(y) - s->cloudDiskTop; darkRow(y)) break;
}

int16 MassageGIFBytes(int32 source, const uint8* bytes, int32 length, const CloudDescriptor* d, Globals* globals) {
  const GifLibrary* gd = GifDecoder();
  int32 width = 0, height = 0;
  if (!gd || !GifPictureSize(bytes, length, kMaximumGifCloudPixels, &width, &height)) return kCloudPictureUnreadable;
  gd->setErrorMethod(quietLibrary);
  gdImagePtr image = gd->createFromGifPtr(length, const_cast<uint8*>(bytes));
  if (!image) return kCloudPictureUnreadable;
  // The decoded size must match the size GifPictureSize checked. allocateCloudMap stands last so
  // that a mismatch leaves the old map alone.
  if (gdImageSX(image) != width || gdImageSY(image) != height || !allocateCloudMap(globals, width, height)) {
    gd->destroy(image);
    return kCloudPictureUnreadable;
  }
  Storage* s = globals->storage;
  setPictureSize(s, width, height);
  convertGif(gd, image, d, globals);
  copyDisk(s, d);
  if (d->flags & 1) repairOverlay(globals, gd, image, d);
  // Runs after copyDisk because it overwrites that rectangle, and after the repair so that it sees
  // healed shades. A threshold of 0.5 becomes 127, so samples 0 to 126 are dark; the limits -1 and
  // 256 mean no sample and every sample.
  if (d->flags & 2) FindDarkDisk(globals, clampToInt(std::trunc(255.0f * d->darkThreshold), -1, 256));
  gd->destroy(image);
  finishCloudMap(globals, source);
  return noErr;
}

int16 MassageJPEGBytes(int32 source, const uint8* bytes, int32 length, const CloudDescriptor* d, Globals* globals) {
  int32 width = 0, height = 0;
  if (!JpegPictureSize(bytes, length, &width, &height) || int64_t(width) * height > kMaximumCloudPixels)
    return kCloudJpegUnreadable;
  PyramidDescriptor picture{};
  InitPyramidProcs(&picture, globals);
  if (!TryToAllocatePyramid_new(&picture, width, height, kPyrColor32bit, kPyrEdgeClamp)) return kCloudJpegUnreadable;
  // The whole picture is decoded into a temporary pyramid first, so a damaged JPEG fails before
  // the old map is discarded. The temporary one is released on both outcomes below.
  bool decoded = JpegIntoColorPyramid(&picture, bytes, length);
  if (decoded && allocateCloudMap(globals, width, height)) {
    PyramidDescriptor* clouds = CloudPyramid(globals);
    for (int32 y = 0; y < height; ++y)
      for (int32 x = 0; x < width; ++x)
        set_pyramid_sample_point1(x, y, clouds, 0, windowed(LuminanceOfColorSample(&picture, x, y), d));
  } else {
    decoded = false;
  }
  DisposePyramidData(&picture);
  if (!decoded) return kCloudJpegUnreadable;
  Storage* s = globals->storage;
  setPictureSize(s, width, height);
  copyDisk(s, d);
  finishCloudMap(globals, source);
  return noErr;
}

int16 MassageGIFClouds(int32 source, const FSRef* file, const CloudDescriptor* d, Globals* globals) {
  std::vector<uint8> bytes;
  if (OSErr err = readPicture(file, &bytes)) return err == eofErr ? kCloudPictureUnreadable : err;
  return MassageGIFBytes(source, bytes.data(), int32(bytes.size()), d, globals);
}

// Any read error, including a failure to open the file, becomes kCloudJpegUnreadable, whereas the
// GIF route passes most file errors on.
int16 MassageJPEGClouds(int32 source, const FSRef* file, const CloudDescriptor* d, Globals* globals) {
  std::vector<uint8> bytes;
  if (readPicture(file, &bytes)) return kCloudJpegUnreadable;
  return MassageJPEGBytes(source, bytes.data(), int32(bytes.size()), d, globals);
}

int16 MassageClouds(int32 source, const FSRef* file, const CloudDescriptor* d, Globals* globals) {
  std::string name;
  if (OSErr err = FSGetCatalogInfo(file, 0, nullptr, &name, nullptr, nullptr)) return err;
  // A name with both extensions runs both paths; the JPEG path's result stands.
  int16 result = kCloudPictureNotAPicture;
  if (IsGIFFile(name.c_str())) result = MassageGIFClouds(source, file, d, globals);
  if (IsJPEGFile(name.c_str())) result = MassageJPEGClouds(source, file, d, globals);
  return result;
}
