// The pixel sections of the layered Photoshop document: the layer and mask
// information with its eleven layers, and the merged image.
//
// Layers come from the export pyramid (kPyrColor32bit, kPyrColor64bit or
// kPyrColor128bit, matching 1, 2 or 4 bytes per channel, the document's
// size), which the caller's renderer fills with one layer at a time before
// its channels are written. Measuring renders nothing and reads no pixel.
// At 1 byte per channel the layers sit in the classic layer information; at
// 2 and 4 bytes in an 'Lr16' or 'Lr32' block, with 'LMsk' and 'Pat3' blocks
// at 4 bytes. Channels are raw (compression 0), rows from the top,
// big-endian: bytes as stored, 16-bit values v of 0..32768 as 2v (32768 as
// 65535), floats as their bits.
#pragma once

#include <functional>

#include "files/PsdDocument.h"
#include "files/PsdStream.h"
#include "pyramids/PyramidDescriptor.h"

struct PsdLayerSource {
  const PyramidDescriptor* pyramid;  // the export pyramid
  // Renders layer table entry index (0..10) into the pyramid; false stops
  // the writing there (the export was cancelled or failed).
  std::function<bool(int32 index)> renderLayer;
};

// The section with its 4-byte length; writing renders the layers in turn.
uint64_t WrPSD_layer_and_mask_section(const PSDdoc& doc, const PsdLayerSource& layers, PsdStream out);

// The merged image from the pyramid as the last layer left it: red, green
// and blue over an 8 x 8 checkerboard (1 and 2 bytes per channel; at 2 a
// fourth, opaque plane follows), or the floats as stored (4 bytes).
uint64_t WrPSD_image_data_section(const PSDdoc& doc, const PyramidDescriptor* pyramid, PsdStream out);
