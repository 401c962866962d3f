// Cloud cache files: any bytes as a source's cache, loaded. A cache loads
// only when the file holds every byte its sizes announce.
#include "clouds/CloudCache.h"
#include "tests/fuzz/CloudFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CloudFuzzInstance cloud;
  cloud.files.clear();
  cloud.files.write(CloudCacheFileName(4), data, size);
  Cache2MassagedClouds(cloud.g(), 4);
  cloud.checkLoadedMap();
  if (cloud.s().realCloudsLoaded)
    FuzzCheck(size >= size_t(kCloudCacheHeaderBytes) + size_t(cloud.s().cloudWidth) * size_t(cloud.s().cloudHeight),
              "a cache loaded from fewer bytes than its level 0");
  return 0;
}
