/*
 * Works out city lights and clouds in separate decide and apply steps that pass their results
 * through PixelShade. DecideCityLights marks a pixel and FlickerCityLights later draws its random
 * number; ComputeClouds stores shadow, cover and light, which ApplyClouds mixes into the surface
 * colour. City light added before ApplyClouds is dimmed and covered along with the ground. The
 * band caches a rotation while densities are computed, so two threads must not share one.
 */
#include "render/CloudsAndCities.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "core/NumberHelpers.h"
#include "core/Storage.h"
#include "pyramids/UnitSamplers.h"
#include "render/NoiseBatch.h"
#include "render/SeededNoise.h"
#include "render/SkyGeometry.h"

namespace {

constexpr float kCloudOffset[3] = {954.77f, 784.65323f, 6521.31354f};

// Multiplies in double and rounds once; a float factor would already be rounded and could change
// the last bits.
float timesDouble(float value, double factor) { return float(double(value) * factor); }

void scaleNoisePoint(float q[3]) {
  for (int i = 0; i < 3; ++i) q[i] = timesDouble(q[i], 2.0987);
}

// Hurricanes first..first+3 whose centre lies closer than their radius to p,
// as bits 0..3; the distances are the scalar loop's, lane by lane.
int hurricanesNear(const Storage* s, int32 first, const float p[3]) {
#if defined(__SSE2__)
  __m128 dx = _mm_sub_ps(_mm_set1_ps(p[0]), _mm_loadu_ps(&s->hurricaneX[first]));
  __m128 dy = _mm_sub_ps(_mm_set1_ps(p[1]), _mm_loadu_ps(&s->hurricaneY[first]));
  __m128 dz = _mm_sub_ps(_mm_set1_ps(p[2]), _mm_loadu_ps(&s->hurricaneZ[first]));
  __m128 distanceSq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
  // Lane k sets bit k, as in the scalar loop. Four lanes are read at once, so first + 3 must lie
  // inside the arrays.
  return _mm_movemask_ps(_mm_cmplt_ps(distanceSq, _mm_loadu_ps(&s->hurricaneRadiusSq[first])));
#else
  int near = 0;
  for (int k = 0; k < 4; ++k) {
    float d[3] = {p[0] - s->hurricaneX[first + k], p[1] - s->hurricaneY[first + k], p[2] - s->hurricaneZ[first + k]};
    if (Dot3(d, d) < s->hurricaneRadiusSq[first + k]) near |= 1 << k;
  }
  return near;
#endif
}

void swirlByHurricane(const Storage* s, int32 i, const float p[3], float* density, float w[3]) {
  float centre[3] = {s->hurricaneX[i], s->hurricaneY[i], s->hurricaneZ[i]};
  float d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
  float distanceSq = Dot3(d, d);
  // Hurricanes past the last group of four come here untested.
  if (!(distanceSq < s->hurricaneRadiusSq[i])) return;
  float fall = 1.0f - SqrtQuakeyFloat(distanceSq / s->hurricaneRadiusSq[i]);
  // Half way to the rim fall is about 0.5 and h 0.125, so density gains 0.0375 and w turns by an
  // eighth of the hurricane's twist about the axis through its centre.
  float h = fall * fall * fall;
  *density += 0.3f * h;
  Matrix3x4 swirl;
  MatrixFromAxisAngle(centre, h * s->hurricaneTwist[i], swirl);
  MultiplyRowVectorBy3x3(w, swirl, w);
}

// The hurricanes in placement order; four at a time are first tested for
// whether p lies inside them at all.
void swirlByHurricanes(const Globals* globals, const float p[3], float* density, float w[3]) {
  const Storage* s = globals->storage;
  int32 placed = std::clamp(globals->hurricanesPlaced, 0, kMaxHurricanes);
  int32 i = 0;
  // With 10 placed, two groups cover 0 to 7 and the second loop takes 8 and 9. Rotations do not
  // commute, so the order must stay; w turns, while the distance tests keep using the unmoved p.
  for (; i + 4 <= placed; i += 4) {
    int near = hurricanesNear(s, i, p);
    for (int k = 0; k < 4; ++k)
      if (near & (1 << k)) swirlByHurricane(s, i + k, p, density, w);
  }
  for (; i < placed; ++i) swirlByHurricane(s, i, p, density, w);
}

// The real cloud picture's Earth disk laid on the sphere as seen from the
// front: the picture's left on the image's left (the sphere's x grows to
// the left) and its top at the north (y grows upward).
float realCloudDensity(Globals* globals, const twirlies& vort, const float point[3]) {
  const Storage* s = globals->storage;
  float u = s->cloudDiskU + s->cloudDiskUSpan * (0.5f - point[0] * 0.5f);
  float v = s->cloudDiskV + s->cloudDiskVSpan * (0.5f - point[1] * 0.5f);
  float sample = blurred_unit_gauss_pyramid_sample1(globals, CloudPyramid(globals), vort.cloudLevel,
                                                    vort.cloudLevelFraction, u, v);
  return sample * 0.005f + s->realCloudBias;
}

bool cityLightBurns(const Globals* globals, const PixelShade* pixel, float b) {
  const Storage* s = globals->storage;
  if (!(b < 0.7f) || pixel->landIce != 0.0f || !(pixel->landCoverage > 0.0f)) return false;
  // Only land less than 0.25 above sea level passes: 0.1 above gives w = 0.6.
  float w = 1.0f - (pixel->record.heightAboveSea - s->seaLevel) * 4.0f;
  if (!(w > 0.0f && w < 1.0f)) return false;
  float p = 1.0f - std::fabs(pixel->sinLatitude);
  // With cityDensity 10, p = 1, w = 0.5, landNoise 0.5 and alternatingSum 0.32 the threshold is
  // 35.5, so byte 35 burns and 36 does not.
  float threshold = 0.03f * float(ParametersOf(globals)->cityDensity) * p * p * w * w * 2000.0f *
                        std::fabs(pixel->landNoise) * (pixel->alternatingSum + 0.18f) -
                    2.0f;
  return float(pixel->cityByte) < threshold;
}

// The shear about the planet axis; the clouds of one pixel (shadow, point,
// relief) share its latitude, so the last rotation is kept.
const Matrix3x4& shearRotation(ShadingBand* band, float angle) {
  // The negated test recomputes for a NaN angle too. The planet axis is not part of the key, so it
  // must stay the same while the band is in use.
  if (!(angle == band->shearAngle)) {
    MatrixFromAxisAngle(band->globals->storage->planetAxis, angle, band->shear);
    band->shearAngle = angle;
  }
  return band->shear;
}

}  // namespace

void synth_cloud_surface(float x, float y, float z, float* density, ShadingBand* band, float sinLatitude,
                         float cosSqLatitude) {
  const Globals* globals = band->globals;
  const twirlies* v = band->v;
  const Storage* s = globals->storage;
  float d = s->cloudBaseAmount;
  float a = std::fabs(sinLatitude);
  // Adds cloud toward the poles and thins it toward the equator: a = 0.9 gives +0.3, 0.7 gives 0
  // and 0 gives -0.21.
  d += a > 0.7f ? (a - 0.7f) * 1.5f : (0.7f - a) * -0.3f;
  float p[3] = {x, y, z};
  float w[3] = {x, y, z};
  swirlByHurricanes(globals, p, &d, w);
  MultiplyRowVectorBy3x3(w, shearRotation(band, v->cloudShear * cosSqLatitude), w);
  float warp = noise3(s, w) * v->warpAmplitude;
  // The octaves of the warped point, then those of the plain point, each
  // weighed by its amplitude (the first by 1, which changes no bit).
  NoiseQueue queue(s, [&d](float value, float amplitude) { d += value * amplitude; });
  float q[3];
  for (int i = 0; i < 3; ++i) q[i] = (w[i] + warp) * 3.0f + kCloudOffset[i];
  queue.push(q, 1.0f);
  scaleNoisePoint(q);
  float amplitude = 1.0f;
  // With cloudLastOctave 4 the weights so far are 1, 1, 0.67 and 0.4489; the extra octaves carry
  // on from about 0.2.
  for (int32 i = 1; i < s->cloudLastOctave; ++i) {
    queue.push(q, amplitude);
    amplitude = timesDouble(amplitude, 0.67);
    scaleNoisePoint(q);
  }
  // Starts again from p, so these octaves are not swirled, sheared or warped.
  for (int i = 0; i < 3; ++i) q[i] = (p[i] * 3.0f + kCloudOffset[i]) * s->cloudFrequency;
  amplitude = timesDouble(amplitude, 0.67);
  for (int32 i = 0; i < s->cloudExtraOctaves; ++i) {
    queue.push(q, amplitude);
    amplitude = timesDouble(amplitude, 0.67);
    scaleNoisePoint(q);
  }
  queue.flush();
  *density = d;
}

float CloudDensity(ShadingBand* band, const PixelShade& pixel, const float point[3]) {
  if (band->v->useRealClouds) return realCloudDensity(band->globals, *band->v, point);
  float density;
  synth_cloud_surface(point[0], point[1], point[2], &density, band, pixel.sinLatitude, pixel.cosSqLatitude);
  return density;
}

void DecideCityLights(const ShadingBand& band, PixelShade* pixel) {
  const LayerSwitches& switches = band.v->switches;
  // The city layer uses a fixed 0.5, so lights there do not depend on day or night.
  float b = switches.mode == layerCities ? 0.5f : pixel->dayFactor;
  if (!switches.cityLights || !cityLightBurns(band.globals, pixel, b)) return;
  float dark = 1.0f - b;
  pixel->cityLightsBurn = true;
  pixel->cityDarkSq = dark * dark;
}

void FlickerCityLights(const RowConstants& constants, PixelShade* pixel) {
  if (!pixel->cityLightsBurn) return;
  // The random factor runs from 0.3 to 2.19. A number is drawn only for burning pixels, so each
  // one shifts the sequence for those after it.
  float g = pixel->cityDarkSq * float((QDRandom() & 63) + 10) * 0.03f;
  for (int i = 0; i < 3; ++i) {
    pixel->cityLight[i] = constants.surface.cityColor[i] * g;
    pixel->surface[i] += pixel->cityLight[i];
  }
}

void ComputeClouds(ShadingBand* band, const RowConstants& constants, PixelShade* pixel) {
  if (!constants.cloudsOn) return;
  const Storage* s = band->globals->storage;
  bool litLayer = band->v->litLayer;
  const float* point = pixel->record.point;
  if (pixel->reliefLight > 0.0f && litLayer) {
    float shell[3] = {point[0] * s->cloudShellScale, point[1] * s->cloudShellScale, point[2] * s->cloudShellScale};
    float sky[3];
    SkiesAbove(shell, pixel->light, sky);
    pixel->cloudShadow = std::clamp(s->cloudGain * CloudDensity(band, *pixel, sky), 0.0f, 1.0f) * s->cloudShadowStrength;
  }
  pixel->cloudDensity = CloudDensity(band, *pixel, point);
  pixel->cloudCover = std::clamp(s->cloudGain * pixel->cloudDensity, 0.0f, 1.0f);
  float relief = 0.0f;
  // Skipped without cover or light, because a synthetic density costs a full run of noise octaves.
  if (pixel->cloudCover > 0.0f && pixel->litSide && litLayer)
    relief = (CloudDensity(band, *pixel, pixel->offsetPoint) - pixel->cloudDensity) * constants.surface.cloudRelief;
  float v = std::clamp(relief + pixel->lambert, 0.0f, 1.0f);
  pixel->cloudLight = 1.0f - (1.0f - v) * (1.0f - v);
}

void ApplyClouds(const RowConstants& constants, PixelShade* pixel) {
  if (!constants.cloudsOn) return;
  // The shadow must darken the ground before the clouds cover it: 100 with shadow 0.2 becomes 80,
  // and cover 0.5 with a lit cloud of 200 makes 140.
  for (float& c : pixel->surface) c *= 1.0f - pixel->cloudShadow;
  float night[3] = {pixel->nightR, pixel->nightG, pixel->nightB};
  for (int i = 0; i < 3; ++i)
    pixel->surface[i] +=
        pixel->cloudCover * (constants.surface.cloudColor[i] * pixel->cloudLight * night[i] - pixel->surface[i]);
}
