// The JPEG decoder glue: any bytes into a colour and a grey pyramid of the
// preview's size. The glue must stop at the data's end and never write past
// level 0, whatever size and colour space the stream declares.
#include "files/JpegCodec.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/JpegTestSupport.h"

namespace {

struct Pyramids {
  PreviewInstance instance;
  PyramidDescriptor colour{}, grey{};
  Pyramids() {
    InitPyramidProcs(&colour, instance.g());
    InitPyramidProcs(&grey, instance.g());
    FuzzCheck(TryToAllocatePyramid_new(&colour, 128, 128, kPyrColor32bit, kPyrEdgeClamp) &&
                  TryToAllocatePyramid_new(&grey, 40, 24, kPyrGray8bit, kPyrEdgeClamp),
              "cannot make the pyramids");
  }
  ~Pyramids() {
    DisposePyramidData(&colour);
    DisposePyramidData(&grey);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Pyramids pyramids;
  if (size > size_t(INT32_MAX)) return 0;
  DecompressJPEG(&pyramids.colour, data, int32(size));
  DecompressJPEG(&pyramids.grey, data, int32(size));
  return 0;
}
