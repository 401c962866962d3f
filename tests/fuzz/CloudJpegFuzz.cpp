// JPEG satellite pictures: any bytes converted. A converted map agrees with
// its recorded size.
#include "clouds/CloudPicture.h"
#include "clouds/CloudSources.h"
#include "tests/fuzz/CloudFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CloudFuzzInstance cloud;
  CloudDescriptor d{};
  GetCloudInfoHardcoded(6, &d);
  MassageJPEGBytes(6, data, int32(size), &d, cloud.g());
  cloud.checkLoadedMap();
  return 0;
}
