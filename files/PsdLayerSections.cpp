/*
 * Serialises the layer and mask section and the merged image from one pyramid that is refilled for
 * each layer. Length fields are filled by running the same writers on a measuring stream first, so
 * the counts and the bytes must stay in step. The depth picks the container for the layers, but
 * all forms share layerInformation, which puts the layer records before any pixels. It then
 * renders a layer, writes its four channels and moves on, which leaves the last layer in the
 * pyramid for the merged image.
 */
#include "files/PsdLayerSections.h"

#include <algorithm>
#include <vector>

#include "pyramids/PixelAccess.h"

namespace {

// Runs parallel to kPyramidChannelOf: the length list follows this order and the pixel data the
// other, so both must be changed together.
constexpr int16 kChannelIds[kPsdChannelsPerLayer] = {-1, 0, 1, 2};     // transparency, red, green, blue
constexpr int32 kPyramidChannelOf[kPsdChannelsPerLayer] = {3, 0, 1, 2};  // their element in a pixel
constexpr int32 kFullScale16 = 32768;
constexpr uint8 kLayerFlagsFloat = 8;
constexpr uint8 kLayerFlags = 40;

// One plane of pixels, taken from one pyramid channel; over the checkerboard when composited.
struct PlaneSpec {
  int32 channel;  // element 0..3 of a pixel: red, green, blue, alpha
  bool composite;
};

// Bit 3 of x ^ y flips every 8 pixels in either direction: (7, 0) is light, (8, 0) dark and (8, 8)
// light again.
bool lightSquare(int32 x, int32 y) { return ((x ^ y) & 8) == 0; }

// Doubling maps 16384 to 32768, but 32768 would give 65536 and wrap to 0 in 16 bits, so full scale
// and above is pinned to 65535.
uint16 encode16(int32 v) { return v >= kFullScale16 ? 0xFFFF : uint16(std::max(v, 0) * 2); }

void putBig16(uint8* at, uint16 v) {
  at[0] = uint8(v >> 8);
  at[1] = uint8(v);
}

void putBig32(uint8* at, uint32 v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8(v >> (24 - 8 * i));
}

// Reads the pixel as one 32-bit word with channel 0 in the top byte, so channel 1 is shifted down
// by 16 and alpha by 0.
uint8 byteSample(const uint8* pixel, int32 channel) { return uint8(PyrLoad<uint32>(pixel) >> (24 - 8 * channel)); }

// Row y of a plane in the file's sample encoding, into row (width x bytes per channel).
void encodeRow(const PyramidDescriptor* p, int32 y, int32 bytesPerChannel, PlaneSpec plane, uint8* row) {
  // The row buffer is sized from the document's width, so the pyramid's base level must be exactly
  // that wide.
  int32 width = p->levelWidth[0];
  for (int32 x = 0; x < width; ++x) {
    const uint8* pixel = PyrPixelAddress(p, x, y, 0);
    bool light = lightSquare(x, y);
    if (bytesPerChannel == 1) {
      int32 c = byteSample(pixel, plane.channel);
      if (plane.composite) {
        int32 a = byteSample(pixel, 3);
        // Colour is weighted by alpha against a square of 255 or 204: with c = 100 and a = 128 on
        // a dark square, (127 * 204 + 12800) / 255 gives 151.
        c = ((255 - a) * (light ? 255 : 204) + a * c) / 255;
      }
      row[x] = uint8(c);
    } else if (bytesPerChannel == 2) {
      int64_t c = PyrLoad<uint16>(pixel, plane.channel);
      if (plane.composite) {
        // Alpha is capped at full scale so that the checkerboard's weight cannot go negative.
        int64_t a = std::min<int64_t>(PyrLoad<uint16>(pixel, 3), kFullScale16);
        // The squares are 255 and 204 times 128, the 8-bit greys on the 0..32768 scale, and the
        // shift by 15 divides by full scale.
        c = ((light ? 32640 : 26112) * (kFullScale16 - a) + a * c) >> 15;
      }
      putBig16(row + 2 * x, encode16(int32(c)));
    } else {
      putBig32(row + 4 * x, PyrLoad<uint32>(pixel, plane.channel));
    }
  }
}

// One plane of width x height samples, preceded by the compression word when asked.
uint64_t WrPSD_channel_image_data_fast(const PSDdoc& doc, const PyramidDescriptor* p, PlaneSpec plane,
                                       bool withCompression, PsdStream out) {
  uint64_t count = withCompression ? PsdPut16(out, 0) : 0;
  size_t rowBytes = size_t(doc.width) * size_t(doc.bytesPerChannel);
  // Answers by arithmetic before p is touched, which lets a measure run with a null pyramid.
  if (out.measuring()) return count + rowBytes * size_t(doc.height);
  std::vector<uint8> row(rowBytes);
  for (int32 y = 0; y < doc.height; ++y) {
    encodeRow(p, y, doc.bytesPerChannel, plane, row.data());
    count += PsdPutBytes(out, row.data(), rowBytes);
  }
  return count;
}

uint64_t WrPSD_4channels_image_data(const PSDdoc& doc, const PyramidDescriptor* p, PsdStream out) {
  uint64_t count = 0;
  for (int32 channel : kPyramidChannelOf) count += WrPSD_channel_image_data_fast(doc, p, {channel, false}, true, out);
  return count;
}

// The 2 is the compression word that precedes each layer channel; the sum must equal what
// WrPSD_channel_image_data_fast counts. A 100 x 50 layer at 2 bytes gives 10002.
uint64_t channelDataLength(const PSDdoc& doc) {
  return uint64_t(doc.width) * uint64_t(doc.height) * uint64_t(doc.bytesPerChannel) + 2;
}

uint64_t WrPSD_channel_length_info(const PSDdoc& doc, PsdStream out) {
  uint64_t count = 0;
  for (int16 id : kChannelIds) count += PsdPut16(out, uint16(id)) + PsdPut32(out, uint32(channelDataLength(doc)));
  return count;
}

uint64_t WrPSD_layer_blending_ranges(PsdStream out) {
  uint64_t count = PsdPut32(out, 40);
  for (int i = 0; i < 10; ++i) count += PsdPut16(out, 0x0000) + PsdPut16(out, 0xFFFF);
  return count;
}

uint64_t WrPSD_layer_record(const PSDdoc& doc, const char* name, PsdStream out) {
  uint64_t count = PsdPut32(out, 0) + PsdPut32(out, 0) + PsdPut32(out, uint32(doc.height)) + PsdPut32(out, uint32(doc.width));
  count += PsdPut16(out, uint16(doc.channels)) + WrPSD_channel_length_info(doc, out);
  count += PsdPutCode(out, "8BIM") + PsdPutCode(out, "norm");
  count += PsdPut8(out, 255) + PsdPut8(out, 0);  // opacity, clipping
  count += PsdPut8(out, doc.bytesPerChannel == 4 ? kLayerFlagsFloat : kLayerFlags) + PsdPut8(out, 0);
  return count + PsdPutWithLength(out, [&](PsdStream o) {
           return PsdPut32(o, 0) + WrPSD_layer_blending_ranges(o) + WrCstringToPSDFile(name, o);
         });
}

// The layer count and the eleven records.
uint64_t WrPSD_layer_structure(const PSDdoc& doc, PsdStream out) {
  uint64_t count = PsdPut16(out, uint16(doc.layerCount));
  for (int32 layer = 0; layer < doc.layerCount; ++layer)
    count += WrPSD_layer_record(doc, kPsdLayerTable[layer + doc.firstLayer].name, out);
  return count;
}

// The layer information after its length: count, records, and each layer's
// channels, rendered just before they are written.
uint64_t layerInformation(const PSDdoc& doc, const PsdLayerSource& layers, PsdStream out) {
  uint64_t count = WrPSD_layer_structure(doc, out);
  for (int32 layer = 0; layer < doc.layerCount; ++layer) {
    // Stopping here leaves the section shorter than the length already written, so the caller must
    // discard the file. A measure never calls renderLayer, which may then be empty.
    if (!out.measuring() && !layers.renderLayer(layer + doc.firstLayer)) return count;
    count += WrPSD_4channels_image_data(doc, layers.pyramid, out);
  }
  return count;
}

uint64_t WrPSD_layer_info_subsection(const PSDdoc& doc, const PsdLayerSource& layers, PsdStream out) {
  return PsdPutWithLength(out, [&](PsdStream o) { return layerInformation(doc, layers, o); });
}

// 'LMsk' (the default layer mask colour) and 'Pat3' (no patterns), 40 bytes.
uint64_t WrPSD_layer_Lr32_subsection_trailer(PsdStream out) {
  uint64_t count = PsdPutCode(out, "8BIM") + PsdPutCode(out, "LMsk") + PsdPut32(out, 14);
  count += PsdPut16(out, 0) + PsdPut16(out, 0xFFFF) + PsdPutZeros(out, 6) + PsdPut16(out, 50);
  // One of these three zeros completes the 14 data bytes and the other two pad the block.
  count += PsdPut8(out, 128) + PsdPutZeros(out, 3);
  return count + PsdPutCode(out, "8BIM") + PsdPutCode(out, "Pat3") + PsdPut32(out, 0);
}

// The high-depth form: no classic layer information and no global mask,
// then the depth's marker block and the layers in a block of their own,
// padded to 4.
uint64_t deepLayerBlocks(const PSDdoc& doc, const PsdLayerSource& layers, const char marker[5], const char key[5],
                         PsdStream out) {
  uint64_t count = PsdPut32(out, 0) + PsdPut32(out, 0);
  count += PsdPutCode(out, "8BIM") + PsdPutCode(out, marker) + PsdPut32(out, 0);
  count += PsdPutCode(out, "8BIM") + PsdPutCode(out, key);
  uint64_t block = WrPSD_layer_info_subsection(doc, layers, out);
  // The padding is outside the block's own length. A block of 4006 bytes gets 2 zeros; the outer
  // remainder turns 4 into 0 when it is already aligned.
  return count + block + PsdPutZeros(out, (4 - block % 4) % 4);
}

uint64_t WrPSD_layer_Lr16_subsection(const PSDdoc& doc, const PsdLayerSource& layers, PsdStream out) {
  return deepLayerBlocks(doc, layers, "Mt16", "Lr16", out);
}

uint64_t WrPSD_layer_Lr32_subsection(const PSDdoc& doc, const PsdLayerSource& layers, PsdStream out) {
  return deepLayerBlocks(doc, layers, "Mt32", "Lr32", out) + WrPSD_layer_Lr32_subsection_trailer(out);
}

uint64_t layerAndMaskContents(const PSDdoc& doc, const PsdLayerSource& layers, PsdStream out) {
  if (doc.bytesPerChannel == 2) return WrPSD_layer_Lr16_subsection(doc, layers, out);
  if (doc.bytesPerChannel == 4) return WrPSD_layer_Lr32_subsection(doc, layers, out);
  return WrPSD_layer_info_subsection(doc, layers, out) + PsdPut32(out, 0);  // no global mask
}

}  // namespace

uint64_t WrPSD_layer_and_mask_section(const PSDdoc& doc, const PsdLayerSource& layers, PsdStream out) {
  return PsdPutWithLength(out, [&](PsdStream o) { return layerAndMaskContents(doc, layers, o); });
}

uint64_t WrPSD_image_data_section(const PSDdoc& doc, const PyramidDescriptor* pyramid, PsdStream out) {
  bool floats = doc.bytesPerChannel == 4;
  uint64_t count = 0;
  // Planes follow each other with a single compression word, ahead of red, unlike the layers,
  // where each channel has its own.
  for (int32 channel = 0; channel < 3; ++channel)
    count += WrPSD_channel_image_data_fast(doc, pyramid, {channel, !floats}, channel == 0, out);
  if (doc.bytesPerChannel != 2) return count;
  // The opaque fourth plane of 16-bit documents.
  size_t planeBytes = size_t(doc.width) * size_t(doc.height) * 2;
  if (out.measuring()) return count + planeBytes;
  std::vector<uint8> row(size_t(doc.width) * 2, 0xFF);
  for (int32 y = 0; y < doc.height; ++y) count += PsdPutBytes(out, row.data(), row.size());
  return count;
}
