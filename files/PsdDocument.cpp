/*
 * Works out the size and sample width of the exported document from the host's image rectangle,
 * mode and depth.
 */
#include "files/PsdDocument.h"

int32 PsdBytesPerChannel(int16 imageMode, int32 depth) {
  if ((imageMode == plugInModeGrayScale || imageMode == plugInModeRGBColor) && depth <= 8) return 1;
  if ((imageMode == plugInModeGray16 || imageMode == plugInModeRGB48) && depth == 16) return 2;
  // Depth 32 gives 4 in every mode, since both tests above require a smaller depth.
  if (imageMode == plugInModeRGB96 || imageMode == plugInModeGray32 || depth == 32) return 4;
  return 1;
}

PSDdoc DescribePsdDocument(const Globals* globals) {
  const Rect& image = globals->imageRect;
  const FilterRecord* record = globals->filterRecord;
  return PSDdoc{kPsdChannelsPerLayer,      kPsdLayerCount, image.right - image.left, image.bottom - image.top, 0,
                PsdBytesPerChannel(record->imageMode, record->depth)};
}
