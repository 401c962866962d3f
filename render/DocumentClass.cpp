#include "render/DocumentClass.h"

DocumentClass DocumentClassOf(const FilterRecord* record) {
  int16 mode = record->imageMode;
  if ((mode == plugInModeGrayScale || mode == plugInModeRGBColor) && record->depth <= 8)
    return DocumentClass::eightBit;
  if ((mode == plugInModeGray16 || mode == plugInModeRGB48) && record->depth == 16) return DocumentClass::sixteenBit;
  return DocumentClass::thirtyTwoBit;
}

ShadingScale ShadingScaleOf(DocumentClass documentClass) {
  switch (documentClass) {
    case DocumentClass::eightBit: return {255.0f, 128.0f, 1.0f};
    case DocumentClass::sixteenBit: return {32768.0f, 16384.0f, 128.0f};
    default: return {65535.0f, 32767.0f, 128.0f};
  }
}
