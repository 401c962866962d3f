/*
 * Writes the opening sections of a Photoshop file: the header, the colour mode data and the image
 * resources, in that order. Each writer returns the number of bytes it put, and the sums travel up
 * to the caller. Lengths precede their data, so a writer may be run once against kPsdMeasure just
 * for its size and again for the real output. A writer must therefore produce the same bytes on
 * each run and have no side effects beyond the stream.
 */
#include "files/PsdImageResources.h"

#include <cstring>
#include <initializer_list>

#include "files/HomePage.h"

namespace {

constexpr uint16 kColorModeRGB = 3;

// A fixed print record, as Photoshop writes for a default page.
constexpr uint16 kPrintRecord[60] = {
    0x0028, 0x0000, 0x0048, 0x0048, 0x0000, 0x0000, 0x02e7, 0x0252, 0xfff7, 0xfff7, 0x030f, 0x025b,
    0x2002, 0x0528, 0x03fc, 0x0000, 0x0000, 0x0168, 0x0168, 0x0000, 0x0000, 0x0e83, 0x0b9a, 0x0174,
    0x0032, 0x0b9a, 0x48a8, 0x004b, 0x0001, 0x0101, 0x0000, 0x0001, 0x270f, 0x0001, 0x0001, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0001, 0x0064, 0x0300,
    0x0000, 0x0000, 0x0000, 0x0203, 0x20b1, 0x0400, 0x1200, 0x0300, 0x4500, 0x0000, 0x3644, 0x6120,
};

// The colour mode data of 32-bit documents: the 'hdrt' block of HDR toning settings.
constexpr uint16 kHdrToning[37] = {
    0x6864, 0x7274, 0x0000, 0x0003, 0x3f00, 0x0000, 0x0000, 0x0002, 0x0000, 0x0008, 0x0044, 0x0065, 0x0066,
    0x0061, 0x0075, 0x006c, 0x0074, 0x0000, 0x0002, 0x0002, 0x0000, 0x0000, 0x00ff, 0x00ff, 0x0101, 0x0000,
    0x0000, 0x0000, 0x0000, 0x4180, 0x0000, 0x0000, 0x0001, 0x0000, 0x0000, 0x3f80, 0x0000,
};

constexpr uint32 kFixed72 = 0x00480000;  // 72.0 in 16.16 fixed point

uint64_t putWords(PsdStream out, const uint16* words, size_t count) {
  uint64_t total = 0;
  for (size_t i = 0; i < count; ++i) total += PsdPut16(out, words[i]);
  return total;
}

// Lets short runs of words be written in place; the list needs to live only for the call.
uint64_t putWords(PsdStream out, std::initializer_list<uint16> words) {
  return putWords(out, words.begin(), words.size());
}

// One resource block: header, data written by write, and the pad byte after odd data.
template <typename Writer>
uint64_t putResource(PsdStream out, uint16 id, const Writer& write) {
  // The 16-bit zero after the id is an empty resource name with its padding.
  uint64_t count = PsdPutCode(out, "8BIM") + PsdPut16(out, id) + PsdPut16(out, 0);
  // Measured separately because the pad depends on whether the data is odd. The 11 bytes of
  // resource 1072 are followed by one zero, the 6 bytes of 1069 by none.
  uint64_t size = write(kPsdMeasure);
  count += PsdPutWithLength(out, write);
  // The pad lies outside the stored length, but it is included in the returned count.
  return count + PsdPutZeros(out, size % 2);
}

uint64_t putBytesResource(PsdStream out, uint16 id, const void* bytes, size_t size) {
  return putResource(out, id, [&](PsdStream o) { return PsdPutBytes(o, bytes, size); });
}

uint64_t WrPSD_print_info_record(PsdStream out) {
  return putResource(out, 1001, [](PsdStream o) { return putWords(o, kPrintRecord, 60); });
}

uint64_t putResolution(PsdStream out) {
  return putResource(out, 1005, [](PsdStream o) {
    // Two equal halves of 8 bytes, a 32-bit resolution and two unit words each, make 16 bytes of
    // data.
    return PsdPut32(o, kFixed72) + putWords(o, {1, 1}) + PsdPut32(o, kFixed72) + putWords(o, {1, 1});
  });
}

uint64_t putTransferFunctions(PsdStream out) {
  return putResource(out, 1016, [](PsdStream o) {
    uint64_t count = 0;
    // Each of the four records takes 2 + 22 + 4 = 28 bytes, 112 in all. The 0xFFFF words fill the
    // eleven points between the first and the last.
    for (int record = 0; record < 4; ++record) {
      count += PsdPut16(o, 0);
      for (int i = 0; i < 11; ++i) count += PsdPut16(o, 0xFFFF);
      count += putWords(o, {1000, 0});  // last point, then no override
    }
    return count;
  });
}

uint64_t WrPSD_URL_resource(PsdStream out) {
  // The length leaves out the string's terminating zero.
  return putBytesResource(out, 1035, kHomePageURL, std::strlen(kHomePageURL));
}

uint64_t WrPSD_EXIF_resource(const PsdMetadata& metadata, PsdStream out) {
  // With no EXIF data the whole resource is left out, header included, and adds 0 to the count.
  if (!metadata.exifBlock || metadata.exifBlockSize == 0) return 0;
  return putBytesResource(out, 1058, metadata.exifBlock, metadata.exifBlockSize);
}

uint64_t WrPSD_1069_resource(PsdStream out) {
  static const uint8 data[6] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x0C};
  return putBytesResource(out, 1069, data, sizeof data);
}

uint64_t WrPSD_1072_resource(PsdStream out) {
  static const uint8 data[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  return putBytesResource(out, 1072, data, sizeof data);
}

uint64_t putResourceBlocks(const PSDdoc& doc, const PsdMetadata& metadata, PsdStream out) {
  static const uint8 block1011[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
  // One 16-bit zero for each of the eleven layers, so this size has to change along with
  // kPsdLayerCount.
  static const uint8 noLayerGroups[22] = {};
  uint64_t count = WrPSD_print_info_record(out) + putResolution(out);
  count += putBytesResource(out, 1011, block1011, sizeof block1011);
  count += putTransferFunctions(out) + WrPSD_URL_resource(out);
  // The profile is optional; a null pointer or a size of 0 leaves out the block.
  if (metadata.iccProfile && metadata.iccProfileSize > 0)
    count += putBytesResource(out, 1039, metadata.iccProfile, metadata.iccProfileSize);
  // The IPTC resource is built whole, header and pad included.
  if (metadata.iptcResource) count += PsdPutBytes(out, metadata.iptcResource, metadata.iptcResourceSize);
  count += WrPSD_EXIF_resource(metadata, out);
  // These two blocks accompany 32-bit documents only, like the toning data in the colour mode
  // section.
  if (doc.bytesPerChannel == 4) count += WrPSD_1069_resource(out) + WrPSD_1072_resource(out);
  count += putResource(out, 1024, [&](PsdStream o) { return PsdPut16(o, uint16(doc.layerCount)); });
  return count + putBytesResource(out, 1026, noLayerGroups, sizeof noLayerGroups);
}

}  // namespace

uint64_t WrPSD_file_header_section(const PSDdoc& doc, PsdStream out) {
  uint64_t count = PsdPutCode(out, "8BPS") + PsdPut16(out, 1) + PsdPutZeros(out, 6);
  count += PsdPut16(out, doc.bytesPerChannel == 2 ? 4 : 3);
  // The format stores height before width.
  count += PsdPut32(out, uint32(doc.height)) + PsdPut32(out, uint32(doc.width));
  // The depth is stored in bits per channel, so 1, 2 and 4 bytes become 8, 16 and 32.
  return count + PsdPut16(out, uint16(8 * doc.bytesPerChannel)) + PsdPut16(out, kColorModeRGB);
}

uint64_t WrPSD_color_mode_data_section(const PSDdoc& doc, PsdStream out) {
  // The section is present at every depth. Below 32 bits it is just a length of 0, otherwise the
  // 37 words give a length of 74.
  return PsdPutWithLength(out, [&](PsdStream o) -> uint64_t {
    return doc.bytesPerChannel == 4 ? putWords(o, kHdrToning, 37) : 0;
  });
}

uint64_t WrPSD_image_resources_section(const PSDdoc& doc, const PsdMetadata& metadata, PsdStream out) {
  // The length covers all the resource blocks together, with their headers and pad bytes, so a
  // block added to putResourceBlocks must return its full count.
  return PsdPutWithLength(out, [&](PsdStream o) { return putResourceBlocks(doc, metadata, o); });
}
