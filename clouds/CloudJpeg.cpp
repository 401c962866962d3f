#include "clouds/CloudJpeg.h"

#include <csetjmp>
#include <cstdint>

#include "files/JpegCodec.h"
#include "files/JpegMemoryIO.h"
#include "pyramids/PixelAccess.h"

namespace {

// Every 8 x 8 block of every component of a Huffman-coded picture, baseline
// or progressive, carries at least one bit of code for its DC value, so
// length bytes hold at most 8 * 64 pixels a byte. (Arithmetic coding can
// spend less than a bit on a block: no bound there.)
constexpr int64_t kMostHuffmanPixelsPerByte = 8 * 64;

// No object with a destructor lives across the library calls (JpegMemoryIO.h).
bool readHeader(const uint8* bytes, int32 length, int32* width, int32* height, bool* arithmetic) {
  jpeg_decompress_struct cinfo;
  JpegErrorTrap trap;
  cinfo.err = ArmJpegErrorTrap(&trap);
  if (setjmp(trap.jump)) return false;  // the record is already destroyed
  jpeg_create_decompress(&cinfo);
  jpeg_memory_src(&cinfo, bytes, size_t(length));
  jpeg_read_header(&cinfo, TRUE);
  *width = int32(cinfo.image_width);
  *height = int32(cinfo.image_height);
  *arithmetic = cinfo.arith_code != 0;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

bool JpegPictureSize(const uint8* bytes, int32 length, int32* width, int32* height) {
  if (!bytes || length <= 0) return false;
  bool arithmetic = false;
  if (!readHeader(bytes, length, width, height, &arithmetic) || *width <= 0 || *height <= 0) return false;
  return arithmetic || int64_t(*width) * *height <= kMostHuffmanPixelsPerByte * length;
}

bool JpegIntoColorPyramid(PyramidDescriptor* picture, const uint8* bytes, int32 length) {
  return DecompressJPEG(picture, bytes, length) == kJpegDone;
}

int32 LuminanceOfColorSample(const PyramidDescriptor* picture, int32 x, int32 y) {
  int32 r = 0, g = 0, b = 0, a = 0;
  get_pyramid_sample_point4call(x, y, picture, 0, &r, &g, &b, &a);
  return (77 * r + 150 * g + 28 * b) >> 8;
}
