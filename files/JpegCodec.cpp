#include "files/JpegCodec.h"

#include <algorithm>

#include "files/JpegMemoryIO.h"
#include "files/JpegTables.h"
#include "pyramids/PixelAccess.h"

// Every function that runs between a setjmp and the library's calls keeps
// only plain data on its frame: a fatal library error long-jumps back over
// it (JpegMemoryIO.h).

namespace {

constexpr size_t kLibraryTableBytes = 2048;     // DQT, SOF, DHT, SOS, JFIF and EOI with room to spare
constexpr long kDecoderMemoryCap = 64L << 20;  // bytes the decoder may reserve

// Everything one compression needs, gathered so the armed frame stays small.
struct EncodeJob {
  const PyramidDescriptor* pyramid;
  int32 width;
  int32 height;
  int16 quality;
  bool useLibraryQuality;
  unsigned char* block;
  size_t capacity;
  JpegMarkerContext markers;
  size_t byteCount;
};

void addPluginTables(j_compress_ptr cinfo, int decile) {
  unsigned int luma[64], chroma[64];
  for (int i = 0; i < 64; ++i) {
    luma[i] = unsigned(qtable0[decile][i]);
    chroma[i] = unsigned(qtable1[decile][i]);
  }
  jpeg_add_quant_table(cinfo, 0, luma, 100, FALSE);
  jpeg_add_quant_table(cinfo, 1, chroma, 100, FALSE);
}

void configureEncoder(j_compress_ptr cinfo, const EncodeJob* job) {
  cinfo->image_width = JDIMENSION(job->width);
  cinfo->image_height = JDIMENSION(job->height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  cinfo->data_precision = 8;
  jpeg_set_defaults(cinfo);
  if (job->useLibraryQuality) {
    jpeg_set_quality(cinfo, job->quality, FALSE);
    return;
  }
  cinfo->optimize_coding = TRUE;
  int decile = job->quality / 10;
  for (int c = 0; c < cinfo->num_components; ++c) {
    cinfo->comp_info[c].h_samp_factor = c == 0 ? hvsample0[decile][0] : 1;
    cinfo->comp_info[c].v_samp_factor = c == 0 ? hvsample0[decile][1] : 1;
  }
  addPluginTables(cinfo, decile);
}

// One row of level 0 as red, green, blue bytes; reads beyond the level clamp to its edge.
void fillRow(const PyramidDescriptor* pyramid, int32 y, int32 width, JSAMPROW row) {
  for (int32 x = 0; x < width; ++x) {
    float unit[4];
    get_unitary_color(x, y, pyramid, 0, unit);
    for (int c = 0; c < 3; ++c) row[3 * x + c] = JSAMPLE(std::clamp(int(unit[c] * 255.0f), 0, 255));
  }
}

void writeRows(j_compress_ptr cinfo, const EncodeJob* job) {
  JSAMPARRAY rows = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                JDIMENSION(job->width * 3), 1);
  while (cinfo->next_scanline < cinfo->image_height) {
    fillRow(job->pyramid, int32(cinfo->next_scanline), job->width, rows[0]);
    jpeg_write_scanlines(cinfo, rows, 1);
  }
}

int encode(EncodeJob* job) {
  jpeg_compress_struct cinfo;
  JpegErrorTrap trap;
  cinfo.err = ArmJpegErrorTrap(&trap);
  if (setjmp(trap.jump)) return kJpegLibraryFailed;  // the record is already destroyed
  jpeg_create_compress(&cinfo);
  jpeg_memory_dest(&cinfo, job->block, job->capacity);
  configureEncoder(&cinfo, job);
  jpeg_start_compress(&cinfo, TRUE);
  WriteMarkersAfterJFIF(&cinfo, &job->markers);
  writeRows(&cinfo, job);
  jpeg_finish_compress(&cinfo);
  jpeg_memory_dest_query(&cinfo, &job->byteCount);
  jpeg_destroy_compress(&cinfo);
  return kJpegDone;
}

// ---- Decoding -----------------------------------------------------------------

struct DecodeJob {
  PyramidDescriptor* pyramid;
  const unsigned char* data;
  size_t length;
};

// Refuses colour layouts we do not convert, before the decoder reserves
// anything for the picture.
int checkHeader(const jpeg_decompress_struct* cinfo) {
  if (cinfo->num_components != 1 && cinfo->num_components != 3) return kJpegUnsupportedColor;
  return kJpegDone;
}

// The part of the picture inside level 0: rows stop after the level's
// last, and the decoder crops the columns one block column (an iMCU) wider
// than the level, so that the upsampled colour of the columns kept is the
// whole picture's (at a crop's edge the decoder repeats the last colour
// sample instead of blending in the next). It may keep a few more, up to its
// block boundary.
struct TargetPart {
  JDIMENSION width, height;
};

TargetPart cropToTarget(j_decompress_ptr cinfo, const PyramidDescriptor* pyramid) {
  JDIMENSION width = std::min(cinfo->output_width, JDIMENSION(pyramid->levelWidth[0]));
  JDIMENSION height = std::min(cinfo->output_height, JDIMENSION(pyramid->levelHeight[0]));
  JDIMENSION margin = JDIMENSION(cinfo->max_h_samp_factor) * JDIMENSION(cinfo->min_DCT_scaled_size);
  JDIMENSION left = 0, kept = width + margin;
  if (kept < cinfo->output_width) jpeg_crop_scanline(cinfo, &left, &kept);
  return TargetPart{width, height};
}

void storeRow(PyramidDescriptor* pyramid, int32 y, JSAMPROW row, int32 width, int components) {
  bool colourTarget = pyramid->pyrkind == kPyrColor32bit;
  for (int32 x = 0; x < width; ++x) {
    const JSAMPLE* p = row + x * components;
    int32 r = p[0], g = components == 3 ? p[1] : p[0], b = components == 3 ? p[2] : p[0];
    if (colourTarget)
      set_pyramid_sample_point4(x, y, pyramid, 0, r, g, b, 255);
    else
      set_pyramid_sample_point1(x, y, pyramid, 0, components == 3 ? (77 * r + 150 * g + 28 * b) >> 8 : r);
  }
}

void readRows(j_decompress_ptr cinfo, PyramidDescriptor* pyramid) {
  TargetPart part = cropToTarget(cinfo, pyramid);
  int components = cinfo->output_components;
  JSAMPARRAY rows = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                cinfo->output_width * JDIMENSION(components), 1);
  while (cinfo->output_scanline < part.height) {
    auto y = int32(cinfo->output_scanline);
    jpeg_read_scanlines(cinfo, rows, 1);
    storeRow(pyramid, y, rows[0], int32(part.width), components);
  }
}

int decode(const DecodeJob* job) {
  jpeg_decompress_struct cinfo;
  JpegErrorTrap trap;
  cinfo.err = ArmJpegErrorTrap(&trap);
  if (setjmp(trap.jump)) return kJpegLibraryFailed;  // the record is already destroyed
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kDecoderMemoryCap;
  jpeg_memory_src(&cinfo, job->data, job->length);
  jpeg_read_header(&cinfo, TRUE);
  int verdict = checkHeader(&cinfo);
  if (verdict != kJpegDone) {
    jpeg_destroy_decompress(&cinfo);
    return verdict;
  }
  cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  readRows(&cinfo, job->pyramid);
  // Rows below level 0 are never decoded: the stream is left, not finished.
  if (cinfo.output_scanline == cinfo.output_height) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return kJpegDone;
}

}  // namespace

size_t JpegBlockCapacity(int32 width, int32 height, const JpegMarkerContext* context) {
  size_t w = size_t(std::max(width, kJpegMinSide)), h = size_t(std::max(height, kJpegMinSide));
  return w * h * 6 + kLibraryTableBytes + (context ? MarkerBytes(context) : 0);
}

int CompressJPEG(const PyramidDescriptor* pyramid, const Rect* rect, uint8* block, int32 blockCapacity,
                 int16 quality, uint8 useLibraryQuality, int32* byteCount, uint32 iccLength, const uint8* iccData,
                 TIPTCThing* iptc, TEXIFThing* exif) {
  if (!pyramid || !pyramid->tileTable || !rect || !block || !byteCount) return kJpegNoPicture;
  *byteCount = 0;
  EncodeJob job{};
  job.pyramid = pyramid;
  job.width = std::max(int32(rect->right - rect->left), kJpegMinSide);
  job.height = std::max(int32(rect->bottom - rect->top), kJpegMinSide);
  job.quality = std::clamp<int16>(quality, 0, kJpegMaxQuality);
  job.useLibraryQuality = useLibraryQuality != 0;
  job.block = block;
  job.capacity = blockCapacity > 0 ? size_t(blockCapacity) : 0;
  job.markers = {iccData, iccData ? iccLength : 0, iptc, exif};
  int result = encode(&job);
  if (result == kJpegDone) *byteCount = int32(job.byteCount);
  return result;
}

int DecompressJPEG(PyramidDescriptor* pyramid, const uint8* data, int32 dataLength) {
  if (!pyramid || !pyramid->tileTable) return kJpegNoPicture;
  if (pyramid->pyrkind != kPyrGray8bit && pyramid->pyrkind != kPyrColor32bit) return kJpegNoPicture;
  DecodeJob job{pyramid, data, dataLength > 0 && data ? size_t(dataLength) : 0};
  return decode(&job);
}
