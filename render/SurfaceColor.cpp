/*
 * Turns a pixel's terrain record into its surface colour. ShadeSurfaceColor works out the ocean
 * with its sea ice, then the land colour or the height-step tint, multiplies both by their light,
 * and mixes them by land coverage and night factors. SetUpSurfaceConstants must have filled the
 * row's colours and factors beforehand, and the terrain step the heights, light and coverage. The
 * ice edge and the contour lines also read line-buffer cells left by the row above and the values
 * of the previous pixel, so pixels are shaded left to right, row after row.
 */
#include "render/SurfaceColor.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/NumberHelpers.h"
#include "core/Storage.h"
#include "render/ColorHelpers.h"
#include "render/ContourLines.h"
#include "render/LineBuffer.h"
#include "render/PixelCoverage.h"
#include "render/SeededNoise.h"
#include "render/Terrain.h"

namespace {

void convertColor(DocumentClass documentClass, const RGBColor& setting, float out[3]) {
  out[0] = ShadingChannel(documentClass, setting.red);
  out[1] = ShadingChannel(documentClass, setting.green);
  out[2] = ShadingChannel(documentClass, setting.blue);
}

void blend(float color[3], const float toward[3], float t) {
  for (int i = 0; i < 3; ++i) color[i] = color[i] + t * (toward[i] - color[i]);
}

float fifthPower(float g) { return g * g * g * g * g; }

void oceanColor(Globals* globals, const RowConstants& constants, int32 x, RowCarry* carry, PixelShade* pixel,
                float ocean[3]) {
  const Storage* s = globals->storage;
  const RowRecord& r = pixel->record;
  float depth = s->seaLevel - r.firstOctave;
  // The deep share is depth x 400 / 256, capped at 255/256: depth 0.32 gives 0.5, and from 0.6375
  // on it stays at 0.996. A first octave above sea level gives 0, the plain ocean colour.
  float mix = depth * 400.0f < 0.0f ? 0.0f : depth * 400.0f > 255.0f ? 0.99609375f : depth * 1.5625f;
  for (int i = 0; i < 3; ++i) ocean[i] = s->oceanColor[i] + mix * (s->deepOceanColor[i] - s->oceanColor[i]);
  if (!vort.flatMap) {
    // The glint is gone once the cosine falls 1/120 below 1. A cosine of 0.995 gives g = 0.4 and,
    // after the fifth power, about 0.01.
    float g = std::clamp(1.0f - (1.0f - Dot3(constants.light.halfVector, r.point)) * 120.0f, 0.0f, 1.0f);
    float glint = fifthPower(g) * constants.scale.glintScale * 80.0f;
    for (float& channel : std::span<float, 3>(ocean, 3)) channel += glint;
  }
  // With an alternating sum of 0 the field runs from 2.4 at the poles to -5.6 at the equator.
  float field = (0.3f - s->pixelCosSqLatitude) * 8.0f + 2.0f * s->alternatingTerrainSum;
  LineBufferColumn* left = ColumnOfPixel(globals, x - 1);
  pixel->iceCoverage = pixelcoverage(left->prevIceField, ColumnOfPixel(globals, x)->prevIceField, carry->iceField,
                                     field, constants.surface.iceThreshold);
  // The cell at x - 1 kept the row above's field for the coverage just taken, and pixel x is the
  // last to need it, so this row's value may replace it now. Writing column x here instead would
  // rob pixel x + 1 of its upper-left corner.
  left->prevIceField = carry->iceField;
  carry->iceField = field;
  const float* ice = constants.surface.iceColor;
  // ShadeSurfaceColor lights the whole ocean again afterwards, so in lit layers sea ice takes the
  // light twice.
  float light = vort.litLayer ? pixel->lambertLit : 1.0f;
  float seaIce[3] = {0.9f * ice[0] * light, 0.9f * ice[1] * light, ice[2] * light};
  blend(ocean, seaIce, pixel->iceCoverage);
}

void landNoise(Globals* globals, const SurfaceConstants& k, PixelShade* pixel, float* firstOctave) {
  const RowRecord& r = pixel->record;
  float f = k.roughnessScale;
  float a[3] = {f * r.point[0] + f * r.firstOctave, f * r.point[1], f * r.point[2]};
  // One noise value, read before y and z move, displaces the point at which the sum below is
  // taken, so that the pattern is bent.
  float n = noise3(globals->storage, a);
  a[1] += n * f;
  a[2] += f * r.reliefHeight * 1.333333f;
  pixel->landNoise = DullTerrain(a, 4.0f, 2.0f, globals->storage->terrainGain * 0.9f, firstOctave, globals);
}

void singleLandColor(const SurfaceConstants& k, PixelShade* pixel, float land[3]) {
  float brightness = pixel->record.heightSq * 1.3f + 0.5f;
  for (int i = 0; i < 3; ++i) land[i] = brightness * k.landColor[i];
  pixel->landIce = 0.0f;
  // Rewrites the relief light that ShadeSurfaceColor multiplies in afterwards, so the land must be
  // coloured before it is lit. 0.5 becomes 1 - 0.5^3 = 0.875, while 0 and 1 stay as they are.
  if (pixel->reliefLight > 0.0f || vort.flatMap) {
    float dark = 1.0f - pixel->reliefLight;
    pixel->reliefLight = 1.0f - dark * dark * dark;
  }
}

// red = r + s (b - r), green = g + s (r - g), blue = b + s (g - b).
void hueShift(float color[3], float s) {
  // The three changes cancel out, so the channel sum is kept and greys stay grey: (1, 0, 0) with s
  // = 0.5 becomes (0.5, 0.5, 0).
  float r = color[0], g = color[1], b = color[2];
  color[0] = r + s * (b - r);
  color[1] = g + s * (r - g);
  color[2] = b + s * (g - b);
}
// red = r + u (g - r), green = g + u (b - g), blue = b + u (r - b).
void hueShiftBack(float color[3], float u) {
  // Turns the hue the other way, again keeping the sum: (1, 0, 0) with u = 0.5 becomes (0.5, 0,
  // 0.5).
  float r = color[0], g = color[1], b = color[2];
  color[0] = r + u * (g - r);
  color[1] = g + u * (b - g);
  color[2] = b + u * (r - b);
}

void twoLandColors(Globals* globals, const SurfaceConstants& k, float noiseOctave, PixelShade* pixel, float land[3]) {
  const Storage* s = globals->storage;
  const RowRecord& r = pixel->record;
  float f = k.roughnessScale;
  float o = f * noiseOctave;
  float cosSq = s->pixelCosSqLatitude;
  // Without noise or craters, cosSq = 0.6 and a balance of 0.5 give (0.5 - 0.4) x 4 = 0.4 of the
  // second colour.
  float t = std::clamp((f * pixel->landNoise - (1.0f - cosSq) + k.colorBalance) * 4.0f + 15.0f * r.craterRelief, 0.0f, 1.0f);
  for (int i = 0; i < 3; ++i) land[i] = k.landColor[i] + t * (k.landColor2[i] - k.landColor[i]);
  float p = std::clamp(0.4f - cosSq, 0.0f, 2.0f);
  // p is above 0 where cosSq is under 0.4 and reaches 0.4 at the poles; on level ground there the
  // saturation of 0.2 is raised to the floor of 0.5.
  float saturation = std::clamp(r.craterRelief * 20.0f + r.reliefHeight * 10.0f + 1.0f - 2.0f * p, 0.5f, 1.3f);
  float luma = 0.3f * land[0] + 0.5f * land[1] + 0.2f * land[2];
  for (float& c : std::span<float, 3>(land, 3)) c = luma + (c - luma) * saturation;
  // Both signs of the noise darken, the negative one three times as strongly: o = -0.1 adds 0.3.
  // The limits let a colour at most double or drop to 35 percent.
  float q = std::clamp((o >= 0.0f ? o : -3.0f * o) + (r.reliefHeight + r.craterRelief) * 0.3f + p + s->alternatingTerrainSum,
                       -1.0f, 0.65f);
  for (float& c : std::span<float, 3>(land, 3)) c *= 1.0f - q;
  hueShift(land, r.firstOctave * (1.0f - r.reliefHeight));
  // At a pole, an ice extent of 20 (threshold 1.8) gives 2.4 - 1.8 = 0.6 at relief height 0; a
  // relief height of 0.05 adds 0.4 and completes the cover.
  pixel->landIce = std::clamp((0.3f - cosSq) * 8.0f + 8.0f * r.reliefHeight - k.iceThreshold, 0.0f, 1.0f);
  blend(land, k.iceColor, pixel->landIce);
  hueShiftBack(land, s->alternatingTerrainSum * (1.0f - t));
}

void landColor(Globals* globals, const SurfaceConstants& k, PixelShade* pixel, float land[3]) {
  float noiseOctave = 0.0f;
  landNoise(globals, k, pixel, &noiseOctave);
  if (ParametersOf(globals)->singleLandColor)
    singleLandColor(k, pixel, land);
  else
    twoLandColors(globals, k, noiseOctave, pixel, land);
  // Hue shifts with a negative amount push channels apart and can take one below 0, hence the
  // floor.
  for (float& c : std::span<float, 3>(land, 3)) c = std::max(c, 0.0f);
}

// The height step of a corner: 0.03 of height per step, 0 for a missing
// corner. Heights that no terrain reaches (from settings far out of range)
// stop at kFarthestStep, so that the steps' neighbours stay in the int range.
constexpr double kFarthestStep = 1 << 30;

int32 heightStep(float corner, float seaLevel) {
  if (corner == kNoNeighbourValue) return 0;
  // Computed in double and clamped before the conversion to int. A corner 0.05 above the sea gives
  // q = 1.67 and step 1; one 0.01 below gives q = -0.33 and step -1.
  double q = std::clamp((double(corner) - double(seaLevel)) * 33.333333333333336, -kFarthestStep, kFarthestStep);
  return q >= 0.0 ? SaturatingTruncate(q) : -SaturatingTruncate(1.0 - q);
}

struct Tint {
  float hue, saturation, lightness;
};

Tint stepTint(int32 lo) {
  int32 m = lo + 1;
  if (m <= 0) {
    float n = -float(lo);
    // The expression reduces to x / (1 + x) with x = (n + 2) x 0.029, so saturation rises with
    // depth but stays under 1: step -1 gives 0.087 / 1.087 = 0.08.
    float a = (1.0f - (2.0f / (1.0f + (n + 2.0f) * 0.029f) - 1.0f)) * 0.5f;
    return {0.66666597f, a, 0.699999988079071f - 0.015f * n};
  }
  float e = std::min(float(m + 1) * 0.04f, 0.7f);
  float a = (1.0f - (2.0f / (1.0f + e) - 1.0f)) * 0.5f;
  return {0.12222222f, a + (e - a) * 0.3f, 0.699999988079071f - 0.006f * float(m)};
}

void hypsometricTint(Globals* globals, const RowConstants& constants, int32 x, int32 row, const RowCarry& carry,
                     PixelShade* pixel, float land[3]) {
  const Storage* s = globals->storage;
  int32 width = globals->filterRecord->outRect.right - globals->filterRecord->outRect.left;
  float c00 = ColumnOfPixel(globals, x - 1)->prevHeight, c10 = ColumnOfPixel(globals, x)->prevHeight;
  float c01 = carry.height, c11 = pixel->record.surfaceHeight;
  // At the image's edges the missing corners copy their neighbours inside it, so that no step, and
  // thus no contour, arises from cells outside. The row 0 case comes last and copies corners
  // already corrected for the left and right edges.
  if (x == 0) c00 = c10, c01 = c11;
  if (x == width - 1) c10 = c00, c11 = c01;
  if (row == 0) c00 = c01, c10 = c11;
  int32 levels[4] = {heightStep(c00, s->seaLevel), heightStep(c10, s->seaLevel), heightStep(c01, s->seaLevel),
                     heightStep(c11, s->seaLevel)};
  int32 lo = *std::min_element(levels, levels + 4), hi = *std::max_element(levels, levels + 4);
  Tint tint = stepTint(lo);
  int32 current = vort.rowParity;
  // A pixel spanning several steps asks for one line, at the foot of the highest: lo = 1 and hi =
  // 3 give a level 0.09 above the sea.
  if (lo != hi) mystery_dot(c00, c10, c01, c11, s->seaLevel + float(hi) * 0.03f, globals, x, current, 1 - current);
  float contour = ColumnOfPixel(globals, x - 1)->contour[current];
  if (contour > 0.0f) {
    float c = std::min(contour, 1.0f);
    // A full line takes a quarter off the lightness and moves the saturation 8 percent of the way
    // to 1.
    tint.lightness *= 1.0f - 0.25f * c;
    tint.saturation += c * (1.0f - tint.saturation) * 0.08f;
  }
  Kyoto_HSL_to_RGB(tint.hue, tint.saturation, tint.lightness, &land[0], &land[1], &land[2], 0);
  float gain = constants.scale.channelMaximum * constants.surface.hypsometricGain;
  for (float& c : std::span<float, 3>(land, 3)) c *= gain;
}

void mixSurface(const PixelShade* pixel, const float ocean[3], const float land[3], float surface[3]) {
  // These two maps show land everywhere: coverage, ocean and night factors are left out.
  if (vort.switches.mode == layerLandColor || vort.switches.mode == layerHypsometric) {
    std::copy(land, land + 3, surface);
    return;
  }
  float night[3] = {pixel->nightR, pixel->nightG, pixel->nightB};
  for (int i = 0; i < 3; ++i) surface[i] = (ocean[i] + pixel->landCoverage * (land[i] - ocean[i])) * night[i];
}

}  // namespace

void SetUpSurfaceConstants(Globals* globals, RowConstants* constants) {
  const TParameters* p = ParametersOf(globals);
  SurfaceConstants& k = constants->surface;
  DocumentClass documentClass = constants->documentClass;
  convertColor(documentClass, p->landColor, k.landColor);
  convertColor(documentClass, p->landColor2, k.landColor2);
  convertColor(documentClass, p->iceColor, k.iceColor);
  convertColor(documentClass, p->cloudColor, k.cloudColor);
  convertColor(documentClass, p->cityLightColor, k.cityColor);
  // An extent of 0 gives 3, above the 2.4 that latitude alone reaches at a pole; an extent of 50
  // gives 0.
  k.iceThreshold = 3.0f - 0.06f * float(p->iceExtent);
  k.colorBalance = (float(p->landColorBalance) * 0.01f - 0.03f) * 1.4285714285714286f;
  k.roughnessScale = float(p->terrainRoughness) * 0.026315789473684216f;
  // The tilt stops 0.06 short of pi/2, which keeps the cosine away from 0 and the gain below about
  // 16.7.
  k.hypsometricGain = 1.0f / std::cos(std::min(constants->light.lightTilt, 1.5107963f));
  k.cloudRelief = float(p->cloudRelief) * 0.15f;
}

void ShadeSurfaceColor(Globals* globals, const RowConstants& constants, int32 x, int32 row, RowCarry* carry,
                       PixelShade* pixel) {
  float ocean[3], land[3];
  // Runs even in the modes whose mix drops the ocean colour, because it also sets iceCoverage and
  // moves the ice field along the line buffer.
  oceanColor(globals, constants, x, carry, pixel, ocean);
  if (vort.switches.mode == layerHypsometric)
    hypsometricTint(globals, constants, x, row, *carry, pixel, land);
  else
    landColor(globals, constants.surface, pixel, land);
  if (vort.litLayer) {
    for (float& c : std::span<float, 3>(land, 3)) c *= pixel->reliefLight;
    float oceanLight = pixel->lambert >= 0.0f ? pixel->lambert : 0.0f;
    for (float& c : std::span<float, 3>(ocean, 3)) c *= oceanLight;
  }
  mixSurface(pixel, ocean, land, pixel->surface);
}
