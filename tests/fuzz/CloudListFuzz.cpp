// The cloud-source list file: any bytes as "Kesmara URLs v3", read and
// looked up. A list loads whole or not at all, and every source it offers
// has terminated texts and an http or https URL. A list that does not load
// leaves every lookup to the built-in sources, whatever the bytes held (each
// lookup reads the same file again and fails alike), so one lookup checks
// that path.
#include <cstring>

#include "clouds/CloudServers.h"
#include "clouds/CloudSources.h"
#include "tests/fuzz/CloudFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CloudFuzzInstance cloud;
  cloud.files.clear();
  cloud.files.write(kSourceListFileName, data, size);
  cloud.s().urlListLoaded = 0;
  ReadKesmaURLs(cloud.g());
  bool loaded = cloud.s().urlListLoaded != 0;
  for (int32 source = loaded ? -1 : 0; source <= (loaded ? kCloudSourceCount : 0); ++source) {
    CloudDescriptor d{};
    if (GetCloudInfo(source, &d, cloud.g()) != kCloudInfoFound) continue;
    FuzzCheck(std::memchr(d.url, 0, sizeof d.url) && std::memchr(d.name, 0, sizeof d.name), "an unterminated text");
    FuzzCheck(IsWebURL(d.url), "a source without an http or https URL");
  }
  return 0;
}
