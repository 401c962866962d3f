/*
 * Overwrites a pixel's colour with the quantity its output layer shows, once coverage, height,
 * cloud and city values are in the PixelShade. The mode comes from the layer switches, and modes
 * without a case leave the colour alone.
 */
#include "render/LayerOutput.h"

#include <algorithm>

#include "core/NumberHelpers.h"
#include "core/Storage.h"

namespace {

void setGrey(PixelShade* pixel, double value) {
  int32 grey = SaturatingTruncate(value);
  pixel->red = pixel->green = pixel->blue = grey;
}

// Height 0 gives the grey mid value. Height 0.25 gives 128 + 63.75 = 191.75 in 8-bit documents and
// 16384 + 4096 = 20480 in 16-bit ones.
double bump(const RowConstants& constants, float height) {
  float half = constants.scale.halfValue;
  float scale = constants.documentClass == DocumentClass::eightBit ? 255.0f : half;
  return double(half + height * scale);
}

}  // namespace

void ApplyLayerOutput(const Globals* globals, const twirlies& vort, const RowConstants& constants, PixelShade* pixel) {
  float c = constants.scale.channelMaximum;
  switch (vort.switches.mode) {
    case layerAirColor:
      if (!constants.atmosphereOn) setGrey(pixel, 0.0);
      break;
    case layerOceanMask:
      // Open water is black, while land or full ice is white. Ice 0.5 over no land gives 0.5 * -1
      // + 1 = 0.5.
      setGrey(pixel, double(((1.0f - pixel->iceCoverage) * (pixel->landCoverage - 1.0f) + 1.0f) * c));
      break;
    case layerCities:
      pixel->red = SaturatingTruncate(pixel->cityLight[0]);
      pixel->green = SaturatingTruncate(pixel->cityLight[1]);
      pixel->blue = SaturatingTruncate(pixel->cityLight[2]);
      break;
    case layerCloudMask:
      setGrey(pixel, constants.cloudsOn ? double(pixel->cloudCover * c) : 0.0);
      break;
    case layerCloudBump:
      setGrey(pixel, constants.cloudsOn ? double(constants.scale.halfValue * pixel->cloudDensity) : 0.0);
      break;
    case layerLandBump:
      setGrey(pixel, bump(constants, pixel->record.surfaceHeight));
      break;
    case layerBumpWithoutOcean:
      // Raising heights to sea level makes the sea floor one flat grey.
      setGrey(pixel, bump(constants, std::max(pixel->record.surfaceHeight, globals->storage->seaLevel)));
      break;
    default:
      break;
  }
}
