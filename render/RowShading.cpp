/*
 * Turns the settings and prepared tables into finished rows of planet pixels. DoRowZeroSetup fills
 * the values shared by the whole render, SetUpRow those of one row, and ShadeRow then takes each
 * pixel through geometry, surface, clouds, atmosphere and layer output. Pixels with burning city
 * lights are set aside half done, and DeliverShadedRow completes them as it writes the row out.
 * Neighbour heights and contours pass from row to row in the band's line buffer columns, so the
 * order of rows matters; CarryRowIntoCells fills those columns without producing pixels.
 */
#include "render/RowShading.h"

#include <algorithm>
#include <cmath>

#include "core/NumberHelpers.h"
#include "core/Storage.h"
#include "render/Atmosphere.h"
#include "render/CloudsAndCities.h"
#include "render/ColorHelpers.h"
#include "render/LayerOutput.h"
#include "render/LineBuffer.h"
#include "render/PixelGeometry.h"
#include "render/PixelCoverage.h"
#include "render/PixelOutput.h"
#include "render/Placements.h"
#include "render/PlanetSizes.h"
#include "render/SeededNoise.h"
#include "render/SurfaceColor.h"
#include "render/ShadingPipeline.h"
#include "render/Terrain.h"

namespace {

// The natural logarithm of 384, the disk width in pixels at which the crater level bias is 0.
constexpr double kLn384 = 5.950642552587727;

// A level of detail log2(size / (2 radius)) as a whole level within the
// pyramid and the fraction beyond it (negative before level 0, above 1
// past the last level). Sizes that give no finite level read level 0.
void levelOfDetail(double size, float radius, const PyramidDescriptor* pyramid, int32* level, float* fraction) {
  // A size of 1024 with radius 100 gives log2(5.12), about 2.36: level 2 and fraction 0.36. A size
  // of 128 gives about -0.64: level 0 and fraction -0.64.
  double e = std::log2(size / (2.0 * double(radius)));
  // A size of 0 gives minus infinity. Returning here also means the pyramid is not read in that
  // case.
  if (!std::isfinite(e)) {
    *level = 0;
    *fraction = 0.0f;
    return;
  }
  // The clamp acts on the whole level only, so what lies outside the pyramid ends up in the
  // fraction.
  double whole = std::clamp(std::trunc(e), 0.0, double(std::max(pyramid->lastLevel, 0)));
  *level = int32(whole);
  *fraction = float(e - whole);
}

// The planet's radius in working pixels, never below 1: a sphere whose
// whole-pixel radius the zoom divides to 0 would get -0.5. Its disk is one
// pixel either way; what the guard keeps away is the logarithm of a negative
// radius, which would make the craters' level of detail NaN.
float planetRadius(const TParameters* params, const twirlies* v) {
  float radius;
  // The flat map keeps the fraction of its radius. The sphere's radius is divided in whole numbers
  // first: 250 pixels at zoom 3 give 83, less a half 82.5.
  if (v->flatMap)
    radius = v->imageHeight * 0.5f / float(v->zoom);
  else
    radius = float(KesmaAdjustedSunRadius(params->planetSize, int32(v->imageWidth), int32(v->imageHeight)) / v->zoom) -
             0.5f;
  return radius > 0.0f ? radius : 1.0f;
}

// A planet centre farther than this many pixels from the image (only from
// a file or a script) is held there, so that the squared distances of the
// pixels from it stay within 64 bits.
constexpr int32 kFarthestCentre = 1 << 30;

int32 centreCoordinate(double pixels) { return std::clamp(SaturatingTruncate(pixels), -kFarthestCentre, kFarthestCentre); }

// The pan counts in unzoomed pixels and is taken off before the zoom: width 800, centre 0.5, pan
// 100 and zoom 2 give 150. Requires the image size and zoom to be set.
void setPlanetCentre(const TParameters* params, twirlies* v) {
  float inverseZoom = 1.0f / float(v->zoom);
  v->centerX = centreCoordinate((v->imageWidth * params->planetCenterX - float(params->panX)) / float(v->zoom));
  v->centerY = centreCoordinate((v->imageHeight * params->planetCenterY - float(params->panY)) * inverseZoom);
}

// 4 x the planet's whole-pixel radius over the zoom: pixels at or beyond it
// take no surface colour.
int32 diskLimit(const TParameters* params, const twirlies* v) {
  int64_t radius = KesmaAdjustedSunRadius(params->planetSize, int32(v->imageWidth), int32(v->imageHeight));
  // Multiplying before dividing keeps quarter pixels: radius 250 at zoom 3 gives 333, where
  // dividing first would give 332. The product can exceed 32 bits, hence the 64-bit radius.
  int64_t limit = 4 * radius / v->zoom;
  return int32(std::clamp<int64_t>(limit, 0, INT32_MAX));
}

bool hypsometric(const twirlies& v) { return v.switches.mode == layerHypsometric; }

// The other parity's contour accumulators start empty for the next row;
// on row 0 (and for rows carried alone) this row's too.
void clearContourAccumulators(const LineBufferColumns& columns, int32 lastPixel, int32 row, bool both) {
  int32 current = RowParityOf(row);
  // Callers pass the row width as lastPixel, so the range takes in one column beyond the row on
  // either side.
  for (int32 x = -1; x <= lastPixel; ++x) {
    LineBufferColumn* column = ColumnOfPixel(columns, x);
    column->contour[1 - current] = 0.0f;
    if (both) column->contour[current] = 0.0f;
  }
}

// The limb coverage scales the accumulators even where the disk limit keeps the surface colour
// out. Sums and products saturate, so very bright light cannot overflow the integers.
void accumulateSurface(const twirlies& v, PixelShade* pixel) {
  bool onDisk = v.flatMap || pixel->record.distance4 < v.diskLimit4;
  int32* accumulators[3] = {&pixel->red, &pixel->green, &pixel->blue};
  for (int i = 0; i < 3; ++i) {
    if (onDisk) *accumulators[i] = SaturatingTruncate(double(*accumulators[i]) + double(pixel->surface[i]));
    *accumulators[i] = SaturatingTruncate(double(*accumulators[i]) * double(pixel->limbCoverage));
  }
}

// The pixel receives its own copy of the row's light, so steps that alter it leave the row
// constants untouched.
void startPixel(const RowConstants& constants, PixelShade* pixel) {
  *pixel = PixelShade{};
  for (int i = 0; i < 3; ++i) {
    pixel->light[i] = constants.light.light[i];
    pixel->lightFar[i] = constants.light.lightFar[i];
  }
}

// The surface steps of a pixel on the planet up to the city lights' flicker;
// the row's previous pixel moves along in carry.
void shadeSurface(ShadingBand* band, int32 x, int32 row, RowConstants* constants, PixelShade* pixel, RowCarry* carry) {
  LightThePixel(band->globals, *band->v, constants->light, pixel);
  // The counter moves only for pixels that reach this step, so the byte depends on how many planet
  // pixels came before in the row. Skipping or repeating a call would shift the city bytes of the
  // rest.
  pixel->cityByte = HashByte(band->globals->storage, constants->cityCounter++);
  ShadeTerrain(*band, x, *carry, pixel);
  ShadeSurfaceColor(*band, *constants, x, row, carry, pixel);
  DecideCityLights(*band, pixel);
  ComputeClouds(band, *constants, pixel);
  // The left neighbour's height is stored one pixel late; until here its cell still holds the
  // value left there earlier. At the row's first planet pixel the carry is kNoNeighbourValue,
  // which marks the cell to its left as empty.
  ColumnOfPixel(band->columns, x - 1)->prevHeight = carry->height;
  carry->height = pixel->record.surfaceHeight;
}

// The surface steps from the flicker on.
void finishSurface(const twirlies& v, const RowConstants& constants, PixelShade* pixel) {
  FlickerCityLights(constants, pixel);
  ApplyClouds(constants, pixel);
  accumulateSurface(v, pixel);
}

// Atmosphere, layer output and the soft clip of every pixel.
void finishPixel(const Globals* globals, const twirlies& v, const RowConstants& constants, PixelShade* pixel,
                 FinishedPixel* out) {
  // Runs for pixels off the planet too, which arrive with just their starting light and geometry.
  ShadeAtmosphere(v, constants, constants.editableTransparency, pixel);
  ApplyLayerOutput(globals, v, constants, pixel);
  float maximum = constants.scale.channelMaximum;
  CorralBrightnessMAXIMUM(&pixel->red, &pixel->green, &pixel->blue, maximum, 1.0f / maximum);
  *out = FinishedPixel{{float(pixel->red) / maximum, float(pixel->green) / maximum, float(pixel->blue) / maximum, 1.0f},
                       {pixel->opacity, pixel->limbCoverage}};
}

}  // namespace

void SetUpRow(Globals* globals, const twirlies& v, int32 row, RowConstants* constants) {
  const TParameters* params = ParametersOf(globals);
  *constants = RowConstants{};
  constants->documentClass = DocumentClassOf(globals->filterRecord);
  constants->scale = ShadingScaleOf(constants->documentClass);
  constants->editableTransparency = EditableTransparency(globals->filterRecord);
  ComputeRowLight(globals, &constants->light);
  // The mask keeps the start within 0..2047, also when the sum is negative: row 0 gives 1954 and
  // row 3 gives 17.
  constants->cityCounter = (row * 37 - 94) & 2047;
  // Needs the layer to show clouds and both settings above zero. The gain is read from Storage, so
  // PrerollManipulation must have set it.
  constants->cloudsOn = v.switches.clouds && globals->storage->cloudGain > 0.0f && params->cloudAmount > 0;
  SetUpSurfaceConstants(globals, constants);
  SetUpAtmosphereConstants(globals, v, constants);
}

// The order matters: image size, flat-map switch and zoom come before the radius, and the radius
// before the levels of detail that depend on it.
void DoRowZeroSetup(Globals* globals, twirlies* v) {
  const TParameters* params = ParametersOf(globals);
  Storage* s = globals->storage;
  const FilterRecord* record = globals->filterRecord;
  v->imageWidth = float(globals->imageRect.right - globals->imageRect.left);
  v->imageHeight = float(globals->imageRect.bottom - globals->imageRect.top);
  // The real-cloud setting counts only once its image is loaded; otherwise it reads as 0.
  v->useRealClouds = params->realClouds && s->realCloudsLoaded ? params->realClouds : 0;
  v->warpAmplitude = 1.0f;
  v->cloudShear = float(params->cloudShear) * 0.04f;
  v->switches = LayerSwitchesOf(params->layerMode);
  v->flatMap = v->switches.flatMap;
  v->litLayer = v->switches.litLayer;
  // At least 1, because the radius, centre and disk limit all divide by it.
  v->zoom = std::max(params->zoomFactor, 1);
  v->radius = planetRadius(params, v);
  v->logRadius = std::log(v->radius);
  levelOfDetail(s->cloudDiskWidth, v->radius, CloudPyramid(globals), &v->cloudLevel, &v->cloudLevelFraction);
  levelOfDetail(globals->terrainImageSize, v->radius, TerrainPyramid(globals), &v->terrainLevel,
                &v->terrainLevelFraction);
  // Equals ln(2 x radius / 384): radius 192 gives 0, and larger disks give positive values.
  s->craterLevelBias = float(std::log(2.0 * double(v->radius)) - kLn384);
  StorePlanetAxis(globals);
  s->terrainGain = 0.6f + float(params->terrainRoughness) * 0.0022500000000000003f;
  setPlanetCentre(params, v);
  v->reliefFactor = float(params->relief) * 0.02f;
  v->diskLimit4 = diskLimit(params, v);
  // An inverted output rectangle counts as width 0, since the width later sizes the pixel vector.
  v->rowWidth = std::max(record->outRect.right - record->outRect.left, 0);
}

// Row 0 starts the shading, so it has to come first. If there is no pipeline, after a failed start
// or otherwise, the result becomes memFullErr and no row is delivered.
void DoSolarRect(Globals* globals) {
  int32 row = globals->shadingRow;
  if (row == 0) StartShading(globals);
  ShadingPipeline* shading = globals->storage->shading;
  if (!shading) {
    globals->result = memFullErr;
    return;
  }
  shading->ShadeAndDeliver(row);
}

bool PixelOnPlanet(const twirlies& v, int32 x, int32 row) { return v.flatMap || OnSphereDisk(v, x, row); }

void ShadeRow(ShadingBand* band, int32 row, ShadedRow* out) {
  Globals* globals = band->globals;
  const twirlies& v = *band->v;
  int32 width = v.rowWidth;
  RowConstants& constants = out->constants;
  SetUpRow(globals, v, row, &constants);
  if (hypsometric(v)) clearContourAccumulators(band->columns, width, row, row == 0);
  out->pixels.resize(size_t(width));
  // The row object may be reused, so entries of an earlier row must go before new ones are added.
  out->flickerColumns.clear();
  out->flickerPixels.clear();
  RowCarry carry{kNoNeighbourValue, kNoNeighbourValue};
  for (int32 x = 0; x < width; ++x) {
    PixelShade pixel;
    startPixel(constants, &pixel);
    bool onPlanet = PlanetPoint(globals, v, x, row, constants.light, &pixel);
    if (onPlanet) {
      shadeSurface(band, x, row, &constants, &pixel, &carry);
      if (pixel.cityLightsBurn) {
        // Columns are added from left to right, an order DeliverShadedRow relies on. The pixel's
        // slot in pixels stays unfinished until then.
        out->flickerColumns.push_back(x);
        out->flickerPixels.push_back(pixel);
        continue;
      }
      finishSurface(v, constants, &pixel);
    }
    finishPixel(globals, v, constants, &pixel, &out->pixels[size_t(x)]);
  }
}

// Leaves in the line buffer what later rows read of this one, without colours or output. Its
// height and carry steps mirror those in shadeSurface; a change to one needs the same in the
// other, or rows would differ depending on how they were reached.
void CarryRowIntoCells(ShadingBand* band, int32 row) {
  Globals* globals = band->globals;
  const twirlies& v = *band->v;
  int32 width = v.rowWidth;
  RowConstants constants;
  SetUpRow(globals, v, row, &constants);
  // No earlier row has prepared this row's accumulators, so both parities are emptied.
  if (hypsometric(v)) clearContourAccumulators(band->columns, width, row, true);
  RowCarry carry{kNoNeighbourValue, kNoNeighbourValue};
  for (int32 x = 0; x < width; ++x) {
    PixelShade pixel;
    startPixel(constants, &pixel);
    if (!PlanetPoint(globals, v, x, row, constants.light, &pixel)) continue;
    LightThePixel(globals, v, constants.light, &pixel);
    TerrainHeights(*band, &pixel);
    CarryIceAndContours(*band, constants, x, row, &carry, &pixel);
    ColumnOfPixel(band->columns, x - 1)->prevHeight = carry.height;
    carry.height = pixel.record.surfaceHeight;
  }
}

// Computes the point afresh instead of reading the line buffer. The result of PlanetPoint is not
// checked, so whether the point lies on the planet is left to the caller.
void NeighbourValuesOf(ShadingBand* band, const RowConstants& constants, int32 x, int32 row, float* height,
                       float* iceField) {
  PixelShade pixel;
  startPixel(constants, &pixel);
  PlanetPoint(band->globals, *band->v, x, row, constants.light, &pixel);
  LightThePixel(band->globals, *band->v, constants.light, &pixel);
  TerrainHeights(*band, &pixel);
  *height = pixel.record.surfaceHeight;
  *iceField = IceFieldOf(pixel);
}

void DeliverShadedRow(Globals* globals, const twirlies& v, int32 row, ShadedRow* shaded) {
  size_t waiting = 0;
  int32 width = int32(shaded->pixels.size());
  PixelOutputRow output(globals, row);
  for (int32 x = 0; x < width; ++x) {
    FinishedPixel& pixel = shaded->pixels[size_t(x)];
    // One running index is enough because the waiting columns ascend: with columns 5 and 9
    // waiting, it moves on at x = 5 and again at x = 9.
    if (waiting < shaded->flickerColumns.size() && shaded->flickerColumns[waiting] == x) {
      PixelShade* lit = &shaded->flickerPixels[waiting++];
      finishSurface(v, shaded->constants, lit);
      finishPixel(globals, v, shaded->constants, lit, &pixel);
    }
    OutputPixelInRow(output, x, pixel.value, &pixel.extras);
  }
}
