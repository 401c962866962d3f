#include "render/RowShading.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
#include "render/Terrain.h"

twirlies vort;

namespace {

constexpr double kLn384 = 5.950642552587727;

// A level of detail log2(size / (2 radius)) as a whole level within the
// pyramid and the fraction beyond it (negative before level 0, above 1
// past the last level). Sizes that give no finite level read level 0.
void levelOfDetail(double size, float radius, const PyramidDescriptor* pyramid, int32* level, float* fraction) {
  double e = std::log2(size / (2.0 * double(radius)));
  if (!std::isfinite(e)) {
    *level = 0;
    *fraction = 0.0f;
    return;
  }
  double whole = std::clamp(std::trunc(e), 0.0, double(std::max(pyramid->lastLevel, 0)));
  *level = int32(whole);
  *fraction = float(e - whole);
}

float planetRadius(const TParameters* params, const twirlies* v) {
  float radius;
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

void setPlanetCentre(const TParameters* params, twirlies* v) {
  float inverseZoom = 1.0f / float(v->zoom);
  v->centerX = centreCoordinate((v->imageWidth * params->planetCenterX - float(params->panX)) / float(v->zoom));
  v->centerY = centreCoordinate((v->imageHeight * params->planetCenterY - float(params->panY)) * inverseZoom);
}

// 4 x the planet's whole-pixel radius over the zoom: pixels at or beyond it
// take no surface colour.
int32 diskLimit(const TParameters* params, const twirlies* v) {
  int64_t radius = KesmaAdjustedSunRadius(params->planetSize, int32(v->imageWidth), int32(v->imageHeight));
  int64_t limit = 4 * radius / v->zoom;
  return int32(std::clamp<int64_t>(limit, 0, INT32_MAX));
}

bool hypsometric() { return vort.switches.mode == layerHypsometric; }

// The other parity's contour accumulators start empty for the next row;
// on row 0 this row's too.
void clearContourAccumulators(Globals* globals, int32 row) {
  int32 next = 1 - vort.rowParity;
  for (int32 x = -1; x <= globals->areaWidth; ++x) {
    LineBufferColumn* column = ColumnOfPixel(globals, x);
    column->contour[next] = 0.0f;
    if (row == 0) column->contour[vort.rowParity] = 0.0f;
  }
}

void accumulateSurface(PixelShade* pixel) {
  bool onDisk = vort.flatMap || pixel->record.distance4 < vort.diskLimit4;
  int32* accumulators[3] = {&pixel->red, &pixel->green, &pixel->blue};
  for (int i = 0; i < 3; ++i) {
    if (onDisk) *accumulators[i] = SaturatingTruncate(double(*accumulators[i]) + double(pixel->surface[i]));
    *accumulators[i] = SaturatingTruncate(double(*accumulators[i]) * double(pixel->limbCoverage));
  }
}

void handOff(Globals* globals, int32 x, int32 row, const RowConstants& constants, PixelShade* pixel) {
  float maximum = constants.scale.channelMaximum;
  CorralBrightnessMAXIMUM(&pixel->red, &pixel->green, &pixel->blue, maximum, 1.0f / maximum);
  float out[4] = {float(pixel->red) / maximum, float(pixel->green) / maximum, float(pixel->blue) / maximum, 1.0f};
  PixelOutputExtras extras{pixel->opacity, pixel->limbCoverage};
  Output_a_Pixel_core(x, row, out, globals, &extras);
}

void startPixel(const RowConstants& constants, PixelShade* pixel) {
  *pixel = PixelShade{};
  for (int i = 0; i < 3; ++i) {
    pixel->light[i] = constants.light.light[i];
    pixel->lightFar[i] = constants.light.lightFar[i];
  }
}

// Steps of a pixel that lies on the planet (every map pixel, sphere pixels
// on the disk); the row's previous pixel moves along in carry.
void shadeSurface(Globals* globals, int32 x, int32 row, RowConstants* constants, PixelShade* pixel, RowCarry* carry) {
  LightThePixel(globals, constants->light, pixel);
  pixel->cityByte = HashByte(globals->storage, constants->cityCounter++);
  ShadeTerrain(globals, x, *carry, pixel);
  ShadeSurfaceColor(globals, *constants, x, row, carry, pixel);
  ShadeCityLights(globals, *constants, pixel);
  ShadeClouds(globals, *constants, pixel);
  accumulateSurface(pixel);
  ColumnOfPixel(globals, x - 1)->prevHeight = carry->height;
  carry->height = pixel->record.surfaceHeight;
}

void setUpRow(Globals* globals, int32 row, RowConstants* constants) {
  const TParameters* params = ParametersOf(globals);
  constants->documentClass = DocumentClassOf(globals->filterRecord);
  constants->scale = ShadingScaleOf(constants->documentClass);
  ComputeRowLight(globals, &constants->light);
  constants->cityCounter = (row * 37 - 94) & 2047;
  constants->cloudsOn = vort.switches.clouds && globals->storage->cloudGain > 0.0f && params->cloudAmount > 0;
  SetUpSurfaceConstants(globals, constants);
  SetUpAtmosphereConstants(globals, constants);
}


}  // namespace

void DoRowZeroSetup(Globals* globals, twirlies* v) {
  const TParameters* params = ParametersOf(globals);
  Storage* s = globals->storage;
  v->rowParity = 0;
  v->imageWidth = float(globals->imageRect.right - globals->imageRect.left);
  v->imageHeight = float(globals->imageRect.bottom - globals->imageRect.top);
  v->useRealClouds = params->realClouds && s->realCloudsLoaded ? params->realClouds : 0;
  v->warpAmplitude = 1.0f;
  v->cloudShear = float(params->cloudShear) * 0.04f;
  v->switches = LayerSwitchesOf(params->layerMode);
  v->flatMap = v->switches.flatMap;
  v->litLayer = v->switches.litLayer;
  v->zoom = std::max(params->zoomFactor, 1);
  v->radius = planetRadius(params, v);
  v->logRadius = std::log(v->radius);
  levelOfDetail(s->cloudDiskWidth, v->radius, CloudPyramid(globals), &v->cloudLevel, &v->cloudLevelFraction);
  levelOfDetail(globals->terrainImageSize, v->radius, TerrainPyramid(globals), &v->terrainLevel,
                &v->terrainLevelFraction);
  s->craterLevelBias = float(std::log(2.0 * double(v->radius)) - kLn384);
  StorePlanetAxis(globals);
  s->terrainGain = 0.6f + float(params->terrainRoughness) * 0.0022500000000000003f;
  setPlanetCentre(params, v);
  s->alternatingTerrainSum = 0.0f;
  v->reliefFactor = float(params->relief) * 0.02f;
  v->diskLimit4 = diskLimit(params, v);
  v->shearAngle = std::numeric_limits<float>::quiet_NaN();
}

void DoSolarRect(Globals* globals) {
  int32 row = globals->shadingRow;
  if (row == 0) DoRowZeroSetup(globals, &vort);
  vort.rowParity = 1 - vort.rowParity;
  if (hypsometric()) clearContourAccumulators(globals, row);
  DoSolarRect_deriv(globals, &vort);
}

void DoSolarRect_deriv(Globals* globals, twirlies* v) {
  const FilterRecord* record = globals->filterRecord;
  int32 row = globals->shadingRow;
  int32 width = record->outRect.right - record->outRect.left;
  RowConstants constants{};
  setUpRow(globals, row, &constants);
  bool transparency = EditableTransparency(record);
  RowCarry carry{kNoNeighbourValue, kNoNeighbourValue};
  for (int32 x = 0; x < width; ++x) {
    PixelShade pixel;
    startPixel(constants, &pixel);
    bool onPlanet = true;
    if (v->flatMap)
      FlatMapPoint(globals, x, row, constants.light, &pixel);
    else
      onPlanet = SpherePoint(x, row, &pixel);
    if (onPlanet) shadeSurface(globals, x, row, &constants, &pixel, &carry);
    ShadeAtmosphere(constants, transparency, &pixel);
    ApplyLayerOutput(globals, constants, &pixel);
    handOff(globals, x, row, constants, &pixel);
  }
}
