/*
 * Saves the loaded cloud pyramid to a file in the Preferences folder and restores it from there.
 * Saving writes nine header integers and then the pixels of the levels through a temporary file;
 * loading checks the header and file length, replaces the pyramid and, once its pixels are read,
 * sets the sizes and disk fields in Storage. Writer and reader each spell out the layout, so their
 * field order and pixel loops must change together. Two flags in Storage, realCloudsLoaded and
 * cloudsNotCached, decide whether a render reloads the file.
 */
#include "clouds/CloudCache.h"

#include <cstdio>

#include "clouds/CloudPicture.h"
#include "core/Storage.h"
#include "files/ByteTatter.h"
#include "files/FileRefs.h"
#include "files/ForkValues.h"
#include "files/SafeSave.h"
#include "platform/files/Forks.h"
#include "platform/mactypes/MacErrors.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"

namespace {

constexpr int32 kLargestSide = 32767;

// Nine int32 fields of 4 bytes make the 36 of kCloudCacheHeaderBytes; a new field changes that
// constant too.
struct CacheHeader {
  int32 magic, version, width, height, disk[4], source;
};

OSErr writeLevels(const PyramidDescriptor* clouds, int16 refNum) {
  ByteTatter tatter;
  TatStart(&tatter, refNum);
  for (int32 level = 0; level <= clouds->lastLevel; ++level)
    for (int32 y = 0; y < clouds->levelHeight[level]; ++y)
      for (int32 x = 0; x < clouds->levelWidth[level]; ++x)
        TatWr1Byte(uint8(get_pyramid_sample_point1(x, y, clouds, level)), &tatter);
  // Write errors are not looked at inside the loops; the result of the finish call stands for the
  // whole run of bytes.
  return TatWrFinish(&tatter);
}

int32 truncated(float value) {
  // Converting a float outside the int32 range is undefined, so such values become 0. The negated
  // test also catches NaN, whose comparisons are false. 12.9 gives 12 and -12.9 gives -12.
  if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
  return int32(value);
}

OSErr readHeader(CacheHeader* h, int16 refNum) {
  int32* const fields[] = {&h->magic, &h->version, &h->width, &h->height, &h->disk[0],
                           &h->disk[1], &h->disk[2],  &h->disk[3], &h->source};
  for (int32* field : fields)
    if (OSErr err = NewRdSInt32(field, refNum)) return err;
  return noErr;
}

// A first check before anything is allocated: it bounds the sides and the pixel count, and asks
// for at least level 0's bytes. A 200 x 100 map needs a file of 20036 bytes or more.
bool sizesAcceptable(const CacheHeader& h, int64_t fileBytes) {
  if (h.width < 1 || h.height < 1 || h.width > kLargestSide || h.height > kLargestSide) return false;
  if (int64_t(h.width) * h.height > kMaximumCloudPixels) return false;
  return fileBytes - kCloudCacheHeaderBytes >= int64_t(h.width) * h.height;
}

int64_t levelBytes(const PyramidDescriptor* p) {
  int64_t total = 0;
  for (int32 level = 0; level <= p->lastLevel; ++level) total += int64_t(p->levelWidth[level]) * p->levelHeight[level];
  return total;
}

bool readLevels(PyramidDescriptor* clouds, int16 refNum) {
  ByteTatter tatter;
  TatStart(&tatter, refNum);
  for (int32 level = 0; level <= clouds->lastLevel; ++level)
    for (int32 y = 0; y < clouds->levelHeight[level]; ++y)
      for (int32 x = 0; x < clouds->levelWidth[level]; ++x)
        set_pyramid_sample_point1(x, y, clouds, level, TatRdByte(&tatter));
  return TatRdFinish(&tatter) == noErr;
}

// Reads the map of an open cache file; false leaves the old map unless the
// levels themselves failed to read.
bool loadCache(Globals* globals, int16 refNum) {
  CacheHeader h{};
  int64_t fileBytes = 0;
  // The header is read first, which leaves the fork at the first pixel byte, where readLevels
  // starts. The version is not compared.
  if (readHeader(&h, refNum) || h.magic != kCloudCacheMagic || FSGetForkSize(refNum, &fileBytes) ||
      !sizesAcceptable(h, fileBytes))
    return false;
  PyramidDescriptor* clouds = CloudPyramid(globals);
  DisposePyramidData(clouds);
  if (!TryToAllocatePyramid_old(clouds, h.width, h.height, 1, kPyrEdgeClamp)) return false;
  // The sizes of the smaller levels are known only once the pyramid is allocated, so the full
  // length is tested here. On failure the new pyramid is released, so no half-read map stays
  // behind.
  if (fileBytes - kCloudCacheHeaderBytes < levelBytes(clouds) || !readLevels(clouds, refNum)) {
    DisposePyramidData(clouds);
    return false;
  }
  Storage* s = globals->storage;
  s->cloudWidth = h.width, s->cloudHeight = h.height;
  // The largest valid pixel indices: a width of 1024 gives 1023.
  s->cloudMaxX = h.width - 1, s->cloudMaxY = h.height - 1;
  s->cloudDiskLeft = float(h.disk[0]), s->cloudDiskWidth = float(h.disk[1]);
  s->cloudDiskTop = float(h.disk[2]), s->cloudDiskHeight = float(h.disk[3]);
  ComputeCloudDiskFractions(s);
  s->cloudPictureSource = h.source;
  return true;
}

}  // namespace

std::string CloudCacheFileName(int32 source) {
  char name[48];
  // Source 3 gives "Kesmara cached clouds 03". Even an eleven-character number fits the 48 bytes.
  std::snprintf(name, sizeof name, "Kesmara cached clouds %02d", int(source));
  return name;
}

OSErr MassagedClouds2Cache(Globals* globals, int32 source) {
  if (!globals) return noErr;
  const PyramidDescriptor* clouds = CloudPyramid(globals);
  if (!clouds->tileTable) return noErr;
  const std::string name = CloudCacheFileName(source);
  FSRef ref;
  const Storage* s = globals->storage;
  // Runs when the temporary file is open. The stored source is that of the loaded picture, while
  // the file name comes from the source argument.
  auto writeLevelsAfterHeader = [&](int16 refNum) -> OSErr {
    const int32 header[] = {kCloudCacheMagic,
                            kCloudCacheVersion,
                            s->cloudWidth,
                            s->cloudHeight,
                            truncated(s->cloudDiskLeft),
                            truncated(s->cloudDiskWidth),
                            truncated(s->cloudDiskTop),
                            truncated(s->cloudDiskHeight),
                            s->cloudPictureSource};
    for (int32 value : header)
      if (OSErr headerErr = wrSInt32(value, refNum)) return headerErr;
    return writeLevels(clouds, refNum);
  };
  // A failed first write leaves no empty file to stand as a cache.
  return WriteInPrefsFile(name.c_str(), &ref, [&](const FSRef* file) {
    return SaveFileThroughTemporary(file, kFileKindData, writeLevelsAfterHeader);
  });
}

void Cache2MassagedClouds(Globals* globals, int32 source) {
  if (!globals) return;
  // Both flags are cleared before the first step that can fail, so a missing or refused file
  // leaves the clouds marked as not loaded.
  globals->storage->realCloudsLoaded = 0;
  globals->storage->cloudsNotCached = 0;
  FSRef ref;
  int16 refNum = 0;
  if (GetPrefsFileRefC_for_reading(&ref, CloudCacheFileName(source).c_str()) ||
      OpenAFileRef(&ref, &refNum, 0, kFileKindAny))
    return;
  bool loaded = loadCache(globals, refNum);
  // Closed before the result is examined, so a failed load does not keep the file open.
  QemCloseFile(refNum);
  if (!loaded) return;
  globals->storage->realCloudsLoaded = 1;
  if (TParameters* p = ParametersOf(globals)) {
    p->loadedCloudSource = p->cloudSource = source;
    p->cloudCacheLoaded = 1;
  }
}

void CachedCloudsForRender(Globals* globals, int32 source) {
  const Storage* s = globals->storage;
  const TParameters* p = ParametersOf(globals);
  // This must return before Cache2MassagedClouds, which clears both flags at its start and would
  // lose the mark on the downloaded map.
  if (s->realCloudsLoaded && s->cloudsNotCached && p && p->loadedCloudSource == source) return;
  Cache2MassagedClouds(globals, source);
}
