// GIF satellite pictures: any bytes converted with overlay repair and the
// dark-disk search, the disk and heal indices taken from the input's last
// bytes. A converted map agrees with its recorded size.
#include "clouds/CloudPicture.h"
#include "clouds/CloudSources.h"
#include "tests/fuzz/CloudFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CloudFuzzInstance cloud;
  CloudDescriptor d{};
  GetCloudInfoHardcoded(0, &d);
  if (size >= 4) {
    const uint8_t* tail = data + size - 4;
    d.flags = tail[0] & 3;
    d.healIndexA = tail[1] - 1;
    d.diskLeft = float(int8_t(tail[2])) * 4.0f;
    d.diskWidth = float(tail[3]) * 2.0f;
  }
  MassageGIFBytes(0, data, int32(size), &d, cloud.g());
  cloud.checkLoadedMap();
  return 0;
}
