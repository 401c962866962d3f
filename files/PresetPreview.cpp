/*
 * Keeps the live preset preview up to date from the blank ramp, the host's output buffer or
 * another pyramid. For the host's picture, Build_preview paints the ramp, copies a centred square
 * at full size into a scratch pyramid and scales that into the preview. The preview in Globals is
 * the shared state, and its tile table is tested before it is touched.
 */
#include "files/PresetPreview.h"

#include <algorithm>

#include "core/HostSuites.h"
#include "core/Rects.h"
#include "pyramids/FilterTables.h"
#include "pyramids/LevelReduction.h"
#include "pyramids/Painting.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"

namespace {

constexpr int32 kBlankTop = 255;

// One host sample as a byte, by the document's depth.
int32 sampleAsByte(const uint8* sample, int32 depth) {
  // Adding 1 before the shift lets full scale reach 256, which the cap brings back to 255; 16384
  // becomes 16385 >> 7 = 128.
  if (depth == 16) return std::min((int32(PyrLoad<uint16>(sample)) + 1) >> 7, 255);
  if (depth == 32) return make8from32f_for_little_previews(PyrLoad<float>(sample));
  return *sample;
}

void copyHostPixel(const FilterRecord* record, int32 row, int32 column, int32 x, int32 y,
                   PyramidDescriptor* pyramid) {
  // A depth below 8 would divide to 0, so at least one byte per sample is assumed.
  int32 sampleBytes = std::max(record->depth / 8, 1);
  const uint8* pixel = static_cast<const uint8*>(record->outData) + size_t(row) * size_t(record->outRowBytes) +
                       size_t(column) * size_t(record->planes) * size_t(sampleBytes);
  int32 rgb[3];
  // With one or two planes, the first sample fills red, green and blue; with more than three, the
  // planes after the third are ignored.
  for (int c = 0; c < 3; ++c) rgb[c] = sampleAsByte(pixel + (record->planes > 2 ? c * sampleBytes : 0), record->depth);
  set_pyramid_sample_point4(x, y, pyramid, 0, rgb[0], rgb[1], rgb[2], 255);
}

// The largest square centred on the output area, relative to its corner.
Rect centredSquareOfOutput(const FilterRecord* record) {
  // An output area 300 wide and 200 high gives a side of 200, leaving out 50 columns at each edge.
  Rect area{0, 0, int16(record->outRect.bottom - record->outRect.top),
            int16(record->outRect.right - record->outRect.left)};
  auto side = int16(std::min(area.right, area.bottom));
  Rect square{0, 0, side, side};
  CenterAonB(&square, &area);
  return square;
}

}  // namespace

bool PreviewIsPresent(const Globals* globals) { return globals && globals->previewPyramid.tileTable; }

void Build_blank_preview(Globals* globals) {
  if (!PreviewIsPresent(globals)) return;
  PyramidDescriptor* preview = &globals->previewPyramid;
  for (int32 y = 0; y < preview->levelHeight[0]; ++y)
    for (int32 x = 0; x < preview->levelWidth[0]; ++x)
      set_pyramid_sample_point4(x, y, preview, 0, kBlankTop - y, kBlankTop - y, kBlankTop - y, 255);
  paint_mipmap_of_pyramid(preview);
}

void CopyPartOfOutrectIntoPyr(const Globals* globals, const Rect* rect, PyramidDescriptor* pyramid) {
  const FilterRecord* record = globals ? globals->filterRecord : nullptr;
  // Only the height is tested here; a rect without width passes, but its inner loop never runs.
  if (!record || !record->outData || !rect || !pyramid || rect->top >= rect->bottom) return;
  for (int32 i = 0; i < rect->bottom - rect->top; ++i)
    for (int32 j = 0; j < rect->right - rect->left; ++j)
      copyHostPixel(record, rect->top + i, rect->left + j, j, i, pyramid);
}

void Build_preview(Globals* globals) {
  if (!PreviewIsPresent(globals) || !globals->filterRecord || !globals->storage || !Advanceable(globals)) return;
  initGaussianPyrTable(globals);
  // Painted before anything can fail, so the early return below leaves the ramp and not the
  // previous picture.
  Build_blank_preview(globals);
  Rect square = centredSquareOfOutput(globals->filterRecord);
  int32 side = square.right - square.left;
  PyramidDescriptor scratch{};
  InitPyramidProcs(&scratch, globals);
  if (side <= 0 || !TryToAllocatePyramid_new(&scratch, side, side, kPyrColor32bit, kPyrEdgeClamp)) return;
  CopyPartOfOutrectIntoPyr(globals, &square, &scratch);
  // Must follow the copy, which fills level 0 alone.
  paint_mipmap_of_pyramid(&scratch);
  CopyOrScalePyrToPyr(&scratch, &globals->previewPyramid);
  DisposePyramidData(&scratch);
}

void CopyPyramidIntoPreview(Globals* globals, const PyramidDescriptor* pyramid) {
  if (!PreviewIsPresent(globals) || !pyramid || !pyramid->tileTable) return;
  CopyOrScalePyrToPyr(pyramid, &globals->previewPyramid);
}

void CopyPreviewIntoPyramid(const Globals* globals, PyramidDescriptor* pyramid) {
  if (!PreviewIsPresent(globals) || !pyramid || !pyramid->tileTable) return;
  CopyOrScalePyrToPyr(&globals->previewPyramid, pyramid);
}
