/*
 * Turns a pixel into a point on the unit sphere and lights it. ComputeRowLight comes first and
 * needs the planet axis in Storage; PlanetPoint then takes the disk or the flat map and fills the
 * pixel's record; LightThePixel reads that point last. The light in the PixelShade must be set
 * before LightThePixel: here it is written for the local-light maps alone, by FlatMapPoint.
 */
#include "render/PixelGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/NumberHelpers.h"
#include "core/Storage.h"
#include "render/Placements.h"
#include "pyramids/UnitSamplers.h"

namespace {

// Keeps the width above 0 when there is no atmosphere, since dayAndNight divides by it.
constexpr float kMinimumTerminatorWidth = 0.07677039f;
constexpr float kOctavesPerLogUnit = 2.1717912199808382f;  // 1 / ln 1.584786, the terrain's lacunarity
constexpr float kMostOctaves = 40.0f;                      // beyond any image size a host can hand over

void scale3(const float v[3], float k, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = v[i] * k;
}

void halfVectorOf(const float light[3], float half[3]) {
  half[0] = light[0];
  half[1] = light[1];
  half[2] = light[2] + 1.0f;
  // A light from straight behind cancels the view direction (0, 0, 1), leaving no length to
  // normalize.
  if (half[0] == 0.0f && half[1] == 0.0f && half[2] == 0.0f) {
    half[2] = -1.0f;
    return;
  }
  NormalizeVector(half);
  NormalizeVector(half);
}

// Pixel coordinates of the map grid, kept within the range the grid maths
// takes (it doubles them and adds 1 in 32 bits).
int32 mapGridCoordinate(int64_t zoomed) {
  // At the limit, 2 * 536870912 + 1 = 1073741825 still fits in 32 bits.
  constexpr int64_t kLimit = 1 << 29;
  return int32(std::clamp(zoomed, -kLimit, kLimit));
}

// The map point at unit grid position (u, v), turned with the planet axis.
void mapPointAt(float u, float v, const Matrix3x4 axisRotation, float point[3], float* cosLatitude) {
  float s = std::sin((v - 0.5f) * -3.141592653f);
  float c = SqrtQuakeyFloat(1.0f - s * s);
  float longitude = (u - 0.5f) * 6.283185306f;
  // x grows to the left, so u = 0.75, a quarter turn right of the centre, gives -c.
  float p[3] = {c * -std::sin(longitude), s, c * std::cos(longitude)};
  MultiplyRowVectorBy3x3(p, axisRotation, point);
  *cosLatitude = c;
}

// Finds the map point a hundredth of the light direction away on the grid, then tilts the surface
// point by lightTilt about the axis square to both. The tilted point is the direction of this
// pixel's light.
void localLight(Globals* globals, const twirlies& vort, int32 x, int32 row, const RowLight& rowLight, PixelShade* pixel) {
  const TParameters* params = ParametersOf(globals);
  float gridX = float(int64_t(vort.zoom) * x + params->panX) + 0.01f * params->lightDirection[0];
  float gridY = float(int64_t(vort.zoom) * row + params->panY) + 0.01f * params->lightDirection[1];
  float u, v, q[3], cosLatitude;
  FloatScanToUnitary2(gridX, gridY, &u, &v, vort.imageWidth + 1.0f, vort.imageHeight + 1.0f);
  mapPointAt(u, v, rowLight.axisRotation, q, &cosLatitude);
  float axis[3];
  Cross3(q, pixel->record.point, axis);
  NormalizeVector(axis);
  Matrix3x4 tilt;
  MatrixFromAxisAngle(axis, rowLight.lightTilt, tilt);
  MultiplyRowVectorBy3x3(pixel->record.point, tilt, pixel->light);
  scale3(pixel->light, 1000.0f, pixel->lightFar);
}

float limbCoverageOf(const twirlies& vort, const float point[3]) {
  float rimStart = 1.0f - 1.0f / vort.radius;
  float distanceSq = point[0] * point[0] + point[1] * point[1];
  if (distanceSq < rimStart * rimStart) return 1.0f;
  return 1.0f - (SqrtQuakeyFloat(distanceSq) - rimStart) * vort.radius;
}

// Not clamped: both uses here pass 0..1, outside which the curve turns back.
float smoothStep(float b) { return b * b * (3.0f - 2.0f * b); }

void dayAndNight(const twirlies& vort, const RowLight& rowLight, PixelShade* pixel) {
  float w = rowLight.terminatorWidth;
  float e = Dot3(pixel->record.point, pixel->light);
  float lit = e >= w ? 1.0f : (e > 0.0f ? e / w : 0.0f);
  // The night side stays at 0.5, not 0; e = w / 2 gives smoothStep(0.75) = 0.84375.
  pixel->dayFactor = smoothStep(0.5f + 0.5f * lit);
  if (!vort.litLayer) {
    pixel->nightR = pixel->nightG = pixel->nightB = 1.0f;
    pixel->litSide = true;
    return;
  }
  float k = rowLight.contrast;
  // Runs from 1 in full day down to 1 - k / 4 at night, so k = 1 leaves 0.75.
  pixel->surfaceLight = k * (pixel->dayFactor - 1.0f) * 0.5f + 1.0f;
  float sl = pixel->surfaceLight;
  if (e >= 0.0f) {
    pixel->nightR = 1.0f;
    pixel->nightG = sl;
    pixel->nightB = sl * sl;
    pixel->litSide = true;
    return;
  }
  float n = 0.0f;
  pixel->litSide = e > -w;
  // Starts at 1 for e = 0, where it meets the day side, and reaches 0 at e = -w.
  if (pixel->litSide) n = smoothStep(e / w + 1.0f);
  pixel->nightR = n;
  pixel->nightG = sl * n;
  pixel->nightB = sl * sl * n;
}

void offsetPointOf(PixelShade* pixel) {
  const float* p = pixel->record.point;
  // d points from the light to the surface, so the step leads away from the light.
  float d[3] = {p[0] - pixel->lightFar[0], p[1] - pixel->lightFar[1], p[2] - pixel->lightFar[2]};
  NormalizeVector(d);
  float* o = pixel->offsetPoint;
  for (int i = 0; i < 3; ++i) o[i] = p[i] + d[i] * 0.001f;
  NormalizeVector(o);
}

float octavesOf(const twirlies& vort, float logZ) {
  // A logZ of 0 and a logRadius of 5.3 give 9.51 octaves; toward the limb logZ falls and takes
  // octaves away.
  float octaves = (logZ + vort.logRadius) * kOctavesPerLogUnit - 2.0f;
  // clamp would hand a NaN through, as its comparisons fail.
  if (std::isnan(octaves)) return 1.0f;
  return std::clamp(octaves, 1.0f, kMostOctaves);
}

}  // namespace

void ComputeRowLight(Globals* globals, RowLight* light) {
  const TParameters* params = ParametersOf(globals);
  const Storage* s = globals->storage;
  const float* direction = params->lightDirection;
  light->light[0] = -direction[0];
  light->light[1] = -direction[1];
  light->light[2] = params->lightFromBehind ? -direction[2] : direction[2];
  scale3(light->light, 1000.0f, light->lightFar);
  // 0 for a light along the view axis, a quarter turn when a unit direction lies in the image
  // plane.
  light->lightTilt = (direction[0] * direction[0] + direction[1] * direction[1]) * 1.5707963265f;
  halfVectorOf(light->light, light->halfVector);
  float t = s->atmosphereThickness;
  float inverse = 1.0f / (1.0f + t);
  // A thickness of 0.1 gives 0.5 * sqrt(1 - 0.8264) = 0.208.
  light->terminatorWidth = std::max(0.5f * SqrtQuakeyFloat(1.0f - inverse * inverse), kMinimumTerminatorWidth);
  light->contrast = float(params->lightingContrast) * 0.01f;
  PlanetAxisRotation(s->planetAxis, light->axisRotation);
}

namespace {

// The pixel's offsets from the disk's centre, over the radius, and 1 - their
// squared length: positive exactly on the disk.
struct DiskOffset {
  int64_t dx, dy;
  float px, py, zSquared;
};

DiskOffset diskOffsetOf(const twirlies& vort, int32 x, int32 row) {
  DiskOffset d;
  d.dx = int64_t(vort.centerX) - x;
  d.dy = int64_t(vort.centerY) - row;
  float inverseRadius = 1.0f / vort.radius;
  d.px = inverseRadius * float(d.dx);
  d.py = inverseRadius * float(d.dy);
  d.zSquared = 1.0f - (d.px * d.px + d.py * d.py);
  return d;
}

}  // namespace

// Shares diskOffsetOf with SpherePoint so that the two agree on the rim's pixels.
bool OnSphereDisk(const twirlies& vort, int32 x, int32 row) { return diskOffsetOf(vort, x, row).zSquared > 0.0f; }

bool SpherePoint(const twirlies& vort, int32 x, int32 row, PixelShade* pixel) {
  RowRecord& r = pixel->record;
  const DiskOffset d = diskOffsetOf(vort, x, row);
  r.toCenterX = float(d.dx);
  r.toCenterY = float(d.dy);
  // Four times the distance in pixels, truncated: offsets 3 and 4 give 20.
  r.distance4 = SaturatingTruncate(std::sqrt(16.0 * double(d.dx * d.dx + d.dy * d.dy)));
  float px = d.px;
  float py = d.py;
  r.point[0] = px;
  r.point[1] = py;
  r.point[2] = 0.0f;
  r.zSquared = d.zSquared;
  pixel->limbCoverage = 0.0f;
  // The negated test also rejects a NaN. Past it z is above 0, as the logarithm in LightThePixel
  // needs.
  if (!(r.zSquared > 0.0f)) return false;
  r.point[2] = SqrtQuakeyFloat(r.zSquared);
  return true;
}

void FlatMapPoint(Globals* globals, const twirlies& vort, int32 x, int32 row, const RowLight& rowLight,
                  PixelShade* pixel) {
  const TParameters* params = ParametersOf(globals);
  float u, v;
  IntegerScanToUnitary2(mapGridCoordinate(int64_t(vort.zoom) * x + params->panX),
                        mapGridCoordinate(int64_t(vort.zoom) * row + params->panY), &u, &v,
                        vort.imageWidth + 1.0f, vort.imageHeight + 1.0f);
  // On a flat map zSquared holds the cosine of the unturned latitude instead of a squared depth.
  mapPointAt(u, v, rowLight.axisRotation, pixel->record.point, &pixel->record.zSquared);
  pixel->limbCoverage = 1.0f;
  bool localLightMap = vort.switches.mode == layerMural || vort.switches.mode == layerHypsometric;
  if (localLightMap) localLight(globals, vort, x, row, rowLight, pixel);
}

bool PlanetPoint(Globals* globals, const twirlies& v, int32 x, int32 row, const RowLight& rowLight, PixelShade* pixel) {
  if (!v.flatMap) return SpherePoint(v, x, row, pixel);
  FlatMapPoint(globals, v, x, row, rowLight, pixel);
  return true;
}

void LightThePixel(Globals* globals, const twirlies& vort, const RowLight& rowLight, PixelShade* pixel) {
  const Storage* s = globals->storage;
  RowRecord& r = pixel->record;
  pixel->sinLatitude = Dot3(s->planetAxis, r.point);
  pixel->cosSqLatitude = 1.0f - pixel->sinLatitude * pixel->sinLatitude;
  // A flat map has no foreshortening, so one fixed depth serves all of it. logZ must be set before
  // octavesOf reads it.
  r.logZ = vort.flatMap ? std::log(0.70710677f) : std::log(r.point[2]);
  if (!vort.flatMap) pixel->limbCoverage = limbCoverageOf(vort, r.point);
  dayAndNight(vort, rowLight, pixel);
  offsetPointOf(pixel);
  pixel->lambert = Dot3(pixel->light, r.point);
  pixel->octaves = octavesOf(vort, r.logZ);
}
