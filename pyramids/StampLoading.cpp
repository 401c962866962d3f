#include "pyramids/StampLoading.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Globals.h"
#include "platform/cf/CFBundle.h"
#include "platform/memory/MacMemory.h"
#include "platform/resources/Resources.h"
#include "pyramids/Painting.h"
#include "pyramids/PyramidAllocation.h"
#include "pyramids/StampCache.h"

namespace {

// The resource's bytes over a zeroed width x height image.
std::vector<uint8> stampBytes(int16 resourceID, size_t pixels) {
  std::vector<uint8> bytes(pixels, 0);
  Handle resource = GetResource(kStampResourceType, resourceID);
  if (!resource) return bytes;
  size_t available = size_t(std::max<int32>(GetHandleSize(resource), 0));
  if (*resource) std::memcpy(bytes.data(), *resource, std::min(available, pixels));
  ReleaseResource(resource);
  return bytes;
}

}  // namespace

bool MakePyramidCopyRaw_old(PyramidDescriptor* pyramid, int16 resourceID, int32 width, int32 height, int32 oldType) {
  if (!TryToAllocatePyramid_old(pyramid, width, height, oldType, kPyrEdgeClamp)) return false;
  size_t bytesPerPixel = pyramid->pyrkind == kPyrColor32bit ? 3 : 1;
  std::vector<uint8> bytes = stampBytes(resourceID, size_t(width) * size_t(height) * bytesPerPixel);
  if (RestoreStamp(pyramid, bytes)) return true;
  CopyRawToPyramid(bytes.data(), pyramid, width, height);
  KeepStamp(pyramid, bytes);
  return true;
}

bool FillKesmaCraters(Globals* globals) {
  constexpr int32 kGreyOldType = 1;
  CFBundleRef bundle = CFBundleGetMainPluginBundle();
  ResFileRefNum resources = CFBundleOpenBundleResourceMap(bundle);
  bool loaded = MakePyramidCopyRaw_old(TerrainPyramid(globals), kTerrainImageResource, kTerrainImageSide,
                                       kTerrainImageSide, kGreyOldType);
  for (int i = 0; i < kCraterPyramidCount; ++i)
    loaded = MakePyramidCopyRaw_old(CraterPyramid(globals, i), int16(kFirstCraterResource + i), kCraterImageSide,
                                    kCraterImageSide, kGreyOldType);
  if (resources != -1) CFBundleCloseBundleResourceMap(bundle, resources);
  globals->terrainImageSize = kTerrainImageSide;
  return loaded;
}
