/*
 * Computes a pixel's terrain height at its surface point and at a nearby offset point, and derives
 * light and land coverage from them. Each height starts as a fractal noise sum or a sample of the
 * terrain image, is scaled by the relief factor, gains the crater stamps and has its negative part
 * softened. ShadeTerrain turns the difference of the two heights into relief light and compares
 * the pixel's height with its neighbours' for the coastline. The point, offset point, octave
 * count, litSide, lambert and logZ must be set in the pixel before.
 */
#include "render/Terrain.h"

#include <algorithm>
#include <cmath>

#include "core/NumberHelpers.h"
#include "core/Storage.h"
#include "pyramids/UnitSamplers.h"
#include "render/CraterSearch.h"
#include "render/NoiseBatch.h"
#include "render/PixelCoverage.h"
#include "render/SeededNoise.h"

namespace {

constexpr float kTerrainLacunarity = 1.584786f;
constexpr float kTerrainScale = 1.5f;
constexpr float kImageHeightScale = 0.003f;
constexpr float kReliefLightGain = 59.99999865889549f;
constexpr float kInverseLn2 = 1.442695040888963f;

void scaleBy(float point[3], float k) {
  point[0] *= k;
  point[1] *= k;
  point[2] *= k;
}

// The built-in terrain image at a unit point, as a height around 0.
float imageHeight(Globals* globals, const twirlies& vort, const float point[3]) {
  // x and y from -1..1 map to 0..1 and z plays no part, so front and back of the sphere show the
  // same picture. A sample of 128 is height 0; 228 gives 0.3.
  float s = blurred_unit_gauss_pyramid_sample1(globals, TerrainPyramid(globals), vort.terrainLevel,
                                               vort.terrainLevelFraction, point[0] * 0.5f + 0.5f,
                                               point[1] * 0.5f + 0.5f);
  return (s - 128.0f) * kImageHeightScale;
}

float fractalTerrain(const Globals* globals, const float point[3], float octaves, float* firstOctave,
                     float* alternatingSum) {
  float scaled[3] = {kTerrainScale * point[0], kTerrainScale * point[1], kTerrainScale * point[2]};
  return DullTerrain(scaled, kTerrainLacunarity, octaves, globals->storage->terrainGain, firstOctave, alternatingSum,
                     globals);
}

// Below 0 the ocean floor softens: 0.7071 - sqrt(0.5 - height).
float softFloor(float height) { return height < 0.0f ? 0.707106781186548f - std::sqrt(0.5f - height) : height; }

void terrainAtPoint(const ShadingBand& band, PixelShade* pixel) {
  Globals* globals = band.globals;
  const twirlies& vort = *band.v;
  const Storage* s = globals->storage;
  RowRecord& r = pixel->record;
  if (ParametersOf(globals)->useTerrainImage) {
    float h = imageHeight(globals, vort, r.point);
    r.firstOctave = h;
    pixel->alternatingSum = h;
    // The image height is used as it is, neither squared nor taken relative to the sea;
    // terrainAtOffsetPoint has to follow the same rule, or level ground would gain relief light.
    r.heightSq = h;
    r.heightAboveSea = h - s->seaLevel;
  } else {
    float t = fractalTerrain(globals, r.point, pixel->octaves, &r.firstOctave, &pixel->alternatingSum);
    r.heightAboveSea = t - s->seaLevel;
    // Squares but keeps the sign, which flattens the land near the coast: 0.3 becomes 0.09 and
    // -0.3 becomes -0.09.
    r.heightSq = r.heightAboveSea * std::fabs(r.heightAboveSea);
  }
  r.reliefHeight = r.heightSq * vort.reliefFactor;
  r.surfaceHeight = r.reliefHeight;
  // Craters go into surfaceHeight alone; reliefHeight stays free of them, and the land colour
  // weighs it and craterRelief separately.
  craterize(&r.surfaceHeight, r.point, &r.craterRelief, globals, r.logZ);
  // The softened curve meets 0 without a jump, since sqrt(0.5) is 0.7071, and a height of -0.5
  // becomes -0.293.
  r.surfaceHeight = softFloor(r.surfaceHeight);
}

bool offsetTerrainSkipped(const Globals* globals, const twirlies& vort, const PixelShade* pixel) {
  return vort.switches.mode == layerHypsometric &&
         (pixel->record.surfaceHeight < globals->storage->seaLevel - 0.8f || !pixel->litSide);
}

void terrainAtOffsetPoint(const ShadingBand& band, PixelShade* pixel) {
  Globals* globals = band.globals;
  const twirlies& vort = *band.v;
  const Storage* s = globals->storage;
  RowRecord& r = pixel->record;
  if (offsetTerrainSkipped(globals, vort, pixel)) {
    // Equal heights make the relief term 0, so the relief light falls back to plain lambert. This
    // needs surfaceHeight, so terrainAtPoint must run first.
    r.offsetHeight = r.surfaceHeight;
    return;
  }
  if (ParametersOf(globals)->useTerrainImage) {
    float h = imageHeight(globals, vort, pixel->offsetPoint);
    r.firstOctave = h;
    pixel->alternatingSum = h;
    r.offsetHeight = h * vort.reliefFactor;
  } else {
    // Replaces the first octave and alternating sum of the surface point, so later steps that read
    // them from the pixel see the offset point's values.
    float d = fractalTerrain(globals, pixel->offsetPoint, pixel->octaves, &r.firstOctave, &pixel->alternatingSum) -
              s->seaLevel;
    r.offsetHeight = d * std::fabs(d) * vort.reliefFactor;
  }
  // The offset point's crater sum is thrown away, so that craterRelief keeps the value of the
  // surface point.
  float scratch;
  craterize(&r.offsetHeight, pixel->offsetPoint, &scratch, globals, r.logZ);
  r.offsetHeight = softFloor(r.offsetHeight);
}

// The stamp's pyramid level for a crater of radius at logZ; a level that is
// not a number reads level 1.
void craterLevel(const Storage* s, const CraterRecord& crater, float logZ, int32* level, float* fraction) {
  // Each ln 2 (0.693) added to the sum lowers the level by one: a sum of -1.733 gives 2.5, which
  // is level 2 with fraction 0.5.
  float lf = (s->craterLevelBias + crater.logRadius + logZ) * -kInverseLn2;
  // Tested before the clamp, which would let it through to an integer conversion that is undefined
  // for it.
  if (std::isnan(lf)) {
    *level = 1;
    *fraction = 0.0f;
    return;
  }
  lf = std::clamp(lf, -64.0f, 64.0f);  // far beyond any pyramid, whose levels the sampler clamps
  *level = int32(lf);
  *fraction = lf - float(*level);
}

}  // namespace

float DullTerrain(float point[3], float lacunarity, float octaves, float gain, float* firstOctave,
                  float* alternatingSum, const Globals* globals) {
  // The first octave, then whole octaves 1 .. wholeOctaves, then the
  // fraction of one more; each octave's point is the last one scaled by
  // lacunarity. The noise is taken a chunk of octaves at a time and summed
  // in octave order.
  int32 wholeOctaves = 0;
  while (float(wholeOctaves + 1) < octaves) ++wholeOctaves;
  float fraction = octaves - std::trunc(octaves);
  // 3 octaves take 3 noise values; 3.5 take 5, the first, three whole ones and a last one at half
  // weight.
  int32 count = wholeOctaves + (fraction != 0.0f ? 2 : 1);
  float result = 0.0f;
  float alternating = 0.0f;
  float amplitude = 1.0f;
  float sign = -1.0f;
  constexpr int32 kChunk = 16;
  for (int32 first = 0; first < count; first += kChunk) {
    int32 n = std::min(count - first, kChunk);
    float points[kChunk][3], values[kChunk];
    for (int32 k = 0; k < n; ++k) {
      for (int axis = 0; axis < 3; ++axis) points[k][axis] = point[axis];
      // Scales the caller's own array, so a point that is needed later must be passed as a copy,
      // as fractalTerrain does.
      if (first + k <= wholeOctaves) scaleBy(point, lacunarity);
    }
    noise3Many(globals->storage, points, n, values);
    for (int32 k = 0; k < n; ++k) {
      int32 octave = first + k;
      float f = values[k];
      if (octave == 0) {
        result = f;
        *firstOctave = result;
      } else if (octave <= wholeOctaves) {
        // The gain sets in after octave 1, so octaves 0 and 1 both have weight 1; a gain of 0.5
        // then gives 0.5 and 0.25. The alternating sum leaves out octave 0 and starts with a
        // minus. Amplitude and sign carry over from chunk to chunk, so the chunk size does not
        // affect the weights.
        result += f * amplitude;
        alternating += f * amplitude * sign;
        sign = -sign;
        amplitude *= gain;
      } else {
        result += fraction * f * amplitude;
        alternating += f * amplitude * sign * fraction;
      }
    }
  }
  *alternatingSum = alternating;
  return result;
}

void craterize(float* height, const float point[3], float* sum, Globals* globals, float logZ) {
  int32 placed = globals->cratersPlaced;
  // Without craters neither output is written, so a caller that reads *sum must have set it
  // beforehand.
  if (placed <= 0) return;
  const Storage* s = globals->storage;
  float total = 0.0f;
  ForEachTouchingCrater(s->craterLanes, placed - 1, point, [&](int32 i, float a, float b) {
    const CraterRecord& crater = s->craters[i];
    // The index alone varies the stamps: its low two bits choose one of four pyramids, the next
    // two mirror it along each axis. Crater 6 uses pyramid 2 mirrored in a, so a x invRadius = 0.5
    // samples at 0.25.
    float su = (i & 4) ? -0.5f : 0.5f;
    float sv = (i & 8) ? -0.5f : 0.5f;
    int32 level;
    float fraction;
    craterLevel(s, crater, logZ, &level, &fraction);
    float stamp = blurred_unit_gauss_pyramid_sample1(globals, CraterPyramid(globals, i & 3), level, fraction,
                                                     a * su * crater.invRadius + 0.5f, b * sv * crater.invRadius + 0.5f);
    // A stamp value of 128 leaves the ground as it is; higher and lower values raise and cut it in
    // proportion to the crater's radius, and overlapping craters add up.
    total += crater.radius * s->craterDepth * (stamp - 128.0f);
  });
  *sum = total;
  *height += total;
}

void TerrainHeights(const ShadingBand& band, PixelShade* pixel) {
  terrainAtPoint(band, pixel);
  terrainAtOffsetPoint(band, pixel);
}

void ShadeTerrain(const ShadingBand& band, int32 x, const RowCarry& carry, PixelShade* pixel) {
  TerrainHeights(band, pixel);
  // Ground that is higher at the offset point brightens the pixel: with lambert 0.5, a difference
  // of 0.005 adds 0.3 and gives 0.8, while -0.01 would go below 0 and is cut off.
  pixel->reliefLight =
      std::max(0.0f, pixel->lambert + (pixel->record.offsetHeight - pixel->record.surfaceHeight) * kReliefLightGain);
  pixel->lambertLit = std::max(0.0f, pixel->lambert);
  const LineBufferColumns& columns = band.columns;
  // Reads the row above's heights without replacing them. hypsometricTint reads the same cells
  // later, so this pixel's height must not be stored there before the colour is done.
  pixel->landCoverage = pixelcoverage(ColumnOfPixel(columns, x - 1)->prevHeight, ColumnOfPixel(columns, x)->prevHeight,
                                      carry.height, pixel->record.surfaceHeight, band.globals->storage->seaLevel);
}
