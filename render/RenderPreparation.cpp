#include "render/RenderPreparation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "clouds/CloudCache.h"
#include "core/Storage.h"
#include "pyramids/FilterTables.h"
#include "pyramids/StampLoading.h"
#include "render/ColorHelpers.h"
#include "render/DocumentClass.h"
#include "render/LineBuffer.h"
#include "render/Placements.h"
#include "render/PlanetSizes.h"
#include "render/SeededNoise.h"
#include "render/ShadingPipeline.h"

namespace {

// A setting's distance from a midpoint, taken in 64 bits: files and scripts
// can hold any int32.
float offsetFrom(int32 setting, int32 midpoint) { return float(int64_t(setting) - int64_t(midpoint)); }

void setSeaLevel(Storage* s, const TParameters* params) {
  float h = offsetFrom(params->seaLevel, 50) * 0.02f;
  s->seaLevel = 0.4f * h * std::fabs(h);
}

void setOceanColors(Storage* s, const TParameters* params, float maximum) {
  float r = float(params->oceanColor.red >> 8) / 256.0f;
  float g = float(params->oceanColor.green >> 8) / 256.0f;
  float b = float(params->oceanColor.blue >> 8) / 256.0f;
  float hue, saturation, lightness;
  RGB_to_HSL(r, g, b, &hue, &saturation, &lightness);
  hue += 0.06f;
  if (hue > 1.0f) hue -= 1.0f;
  if (hue < 0.0f) hue += 1.0f;
  float deep[3] = {0.0f, 0.0f, 0.0f};
  HSL_to_RGB(hue, saturation, 0.9f * lightness, &deep[0], &deep[1], &deep[2]);
  float shallow[3] = {r, g, b};
  for (int i = 0; i < 3; ++i) {
    s->oceanColor[i] = shallow[i] * maximum;
    s->deepOceanColor[i] = deep[i] * maximum;
  }
}

// ln of the planet's radius at full size: the log of a non-positive radius
// (a zoom larger than the radius) is taken as 1.
double cloudDetail(const Globals* globals, const TParameters* params) {
  int32 zoom = params->zoomFactor > 0 ? params->zoomFactor : 1;
  const Rect& image = globals->imageRect;
  double d = double(KesmaAdjustedSunRadius(params->planetSize, image.right - image.left, image.bottom - image.top) / zoom) - 0.5;
  double logD = d > 0.0 ? std::log(d) : 1.0;
  return logD / std::log(2.0);
}

// The warped stage's octaves from the smoothness: 7 at 0, none at 100. A
// smoothness far beyond 100 (only from a file or a script) would ask for
// ever more plain octaves per pixel; below kFewestCloudOctaves they add
// nothing a pixel can show, so the count stops there.
constexpr int32 kFewestCloudOctaves = -32;

void setCloudOctaves(Storage* s, const Globals* globals, const TParameters* params) {
  double detail = cloudDetail(globals, params);
  int32 octaves = int32((1.0f - 0.01f * float(params->cloudSmoothness)) * 7.0f);
  if (double(octaves) > detail) octaves = int32(detail);
  octaves = std::max(octaves, kFewestCloudOctaves);
  s->cloudOctaves = octaves;
  s->cloudExtraOctaves = int32(detail - double(octaves));
  s->cloudLastOctave = octaves - 1;
  s->cloudFrequency = 1.0f;
  for (int32 i = 0; i < octaves; ++i) s->cloudFrequency = float(double(s->cloudFrequency) * 2.0987);
}

void setCloudAndAirFactors(Storage* s, const TParameters* params) {
  s->craterDepth = float(params->craterDepth) * 0.00004f;
  s->cloudBaseAmount = offsetFrom(params->cloudAmount, 50) * 0.01f;
  s->realCloudBias = s->cloudBaseAmount < 0.0f ? s->cloudBaseAmount : 0.0f;
  if (s->realCloudBias < -1000000.0f) s->realCloudBias = -1000000.0f;
  s->cloudGain = float(params->cloudGain) * 0.05f;
  s->cloudShadowStrength = float(params->cloudShadow) * 0.01f;
  s->cloudShellScale = 1.0f - float(params->cloudHeight) * 0.0005f;
  s->atmosphereThickness = float(params->atmosphereThickness) * 0.003f;
}

void resetRowState(Globals* globals) {
  globals->currentRow = 0;
  globals->rowsDone = 0;
  globals->progressTotal = globals->areaHeight + 1;
  globals->moreRows = 1;
  globals->rowLoopStarted = 1;
  globals->storage->abortPollCounter = 0;  // the host is asked at the render's first poll
}

}  // namespace

void PrerollManipulation(Globals* globals) {
  const TParameters* params = ParametersOf(globals);
  Storage* s = globals->storage;
  float maximum = PreparationChannelMaximum(DocumentClassOf(globals->filterRecord));
  StopShading(globals);  // an earlier render's threads read the tables rebuilt below
  FixBuffersThatDependOnOutputDimensions(globals);
  if (globals->result != resultOK) return;
  init_hash(globals, params->randomSeed);
  initGaussianPyrTable(globals);
  setSeaLevel(s, params);
  ClearNeighbourCells(LineBufferColumnsOf(globals), globals->areaWidth);
  setOceanColors(s, params, maximum);
  init_hash(globals, params->randomSeed);
  init_perlin(globals);
  Matrix3x4 rotation;
  StorePlanetAxis(globals);
  PlanetAxisRotation(s->planetAxis, rotation);
  PlaceHurricanes(globals, rotation);
  PlaceCraters(globals);
  setCloudOctaves(s, globals, params);
  setCloudAndAirFactors(s, params);
  FillKesmaCraters(globals);
  CachedCloudsForRender(globals, params->loadedCloudSource == -1 ? params->cloudSource : params->loadedCloudSource);
  resetRowState(globals);
}
