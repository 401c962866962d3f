// The leading sections of the layered Photoshop document: the 26-byte file
// header, the colour mode data and the image resources.
//
// Every writer measures (kPsdMeasure) or writes through the same code and
// answers its byte count. The image resources are, in this order: print
// record 1001, resolution 1005, 1011, transfer functions 1016, URL 1035,
// ICC profile 1039 (only when the host hands one and can use profiles),
// IPTC 1028, EXIF 1058, 1069 and 1072 (only at 4 bytes per channel), layer
// count 1024 and 1026. Each block is '8BIM', its id, an empty name, its
// data size and its data, padded to even length. This component only
// serialises: the metadata blocks come built from their stores.
#pragma once

#include <cstddef>

#include "files/PsdDocument.h"
#include "files/PsdStream.h"

// Blocks built elsewhere that the resources carry; a null pointer or size 0
// leaves the block out.
struct PsdMetadata {
  const uint8* iccProfile;  // the host's profile, or null
  size_t iccProfileSize;
  const uint8* iptcResource;  // the complete IPTC resource in its PSD form, header included
  size_t iptcResourceSize;
  const uint8* exifBlock;  // the EXIF block in its PSD form (TIFF header and directory)
  size_t exifBlockSize;
};

uint64_t WrPSD_file_header_section(const PSDdoc& doc, PsdStream out);
uint64_t WrPSD_color_mode_data_section(const PSDdoc& doc, PsdStream out);
// The section with its 4-byte length.
uint64_t WrPSD_image_resources_section(const PSDdoc& doc, const PsdMetadata& metadata, PsdStream out);
