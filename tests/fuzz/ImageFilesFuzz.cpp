// The host's input pictures: the first byte chooses PNG or TIFF, the rest is
// the file. Whatever a header declares, no more memory may be taken than the
// file's bytes can justify, and a refusal must say why.
#include <string>

#include "host/ImageFiles.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* name = data[0] & 1 ? "input.tif" : "input.png";
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1), error;
  HostImage image;
  if (!DecodeImageBytes(name, bytes, &image, &error)) {
    FuzzCheck(error.size() > std::string(name).size() + 2, "a refusal without a reason");
    return 0;
  }
  FuzzCheck(image.width > 0 && image.height > 0 && image.samples.size() == image.rowBytes() * size_t(image.height),
            "a loaded document whose samples do not match its size");
  return 0;
}
