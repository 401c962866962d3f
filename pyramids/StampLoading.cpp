/*
 * Fills pyramids from stamp resources. MakePyramidCopyRaw_old allocates first, because the cache
 * compares the allocated tile layout, then wraps the resource in a StampSource and either restores
 * the finished tiles or builds them with CopyRawToPyramid and keeps the result. FillKesmaCraters
 * opens the bundle's resource map around such loads, the terrain first and then the craters.
 */
#include "pyramids/StampLoading.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "core/Globals.h"
#include "platform/cf/CFBundle.h"
#include "platform/memory/MacMemory.h"
#include "platform/resources/Resources.h"
#include "pyramids/Painting.h"
#include "pyramids/PyramidAllocation.h"
#include "pyramids/StampCache.h"

namespace {

// A stamp's width x height source bytes: the resource's own bytes when it
// covers the image (read in place, not copied), else its bytes over a
// zeroed image.
class StampSource {
 public:
  StampSource(int16 resourceID, size_t pixels) : resource_(GetResource(kStampResourceType, resourceID)) {
    // A null handle, a null master pointer and a negative size all count as 0 bytes.
    size_t available = resource_ && *resource_ ? size_t(std::max<int32>(GetHandleSize(resource_), 0)) : 0;
    const auto* resourceBytes = reinterpret_cast<const uint8*>(available > 0 ? *resource_ : nullptr);
    if (available >= pixels) {
      bytes_ = {resourceBytes, pixels};
      return;
    }
    // A 384 x 384 grey stamp needs 147456 bytes; a resource of 100 bytes fills the first 100 and
    // leaves the rest 0.
    padded_.assign(pixels, 0);
    if (available > 0) std::memcpy(padded_.data(), resourceBytes, available);
    bytes_ = padded_;
  }
  ~StampSource() {
    // bytes() may point into the resource, so the span must not be used after this object is gone.
    if (resource_) ReleaseResource(resource_);
  }
  // A copy would release the same resource twice, and its span could point into the other object's
  // padded_.
  StampSource(const StampSource&) = delete;
  StampSource& operator=(const StampSource&) = delete;

  std::span<const uint8> bytes() const { return bytes_; }

 private:
  Handle resource_;
  std::vector<uint8> padded_;
  std::span<const uint8> bytes_;
};

}  // namespace

bool MakePyramidCopyRaw_old(PyramidDescriptor* pyramid, int16 resourceID, int32 width, int32 height, int32 oldType) {
  if (!TryToAllocatePyramid_old(pyramid, width, height, oldType, kPyrEdgeClamp)) return false;
  size_t bytesPerPixel = pyramid->pyrkind == kPyrColor32bit ? 3 : 1;
  StampSource source(resourceID, size_t(width) * size_t(height) * bytesPerPixel);
  if (RestoreStamp(pyramid, source.bytes())) return true;
  CopyRawToPyramid(source.bytes().data(), pyramid, width, height);
  KeepStamp(pyramid, source.bytes());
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
  // Closed only after the loads, which read from the open map; at -1 there is no map to close.
  if (resources != -1) CFBundleCloseBundleResourceMap(bundle, resources);
  globals->terrainImageSize = kTerrainImageSide;
  return loaded;
}
