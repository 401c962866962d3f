/*
 * Scatters hurricanes and craters over the unit sphere and keeps those that lie far enough from
 * the ones already stored. Both loops draw through a running hash index n with a fixed start, so
 * one draw more or less moves the later candidates. Accepted ones go into Storage and their count
 * into globals. PlaceHurricanes works with an upright axis and turns the centres at the end by the
 * rotation it is given.
 */
#include "render/Placements.h"

#include <cmath>

#include "core/Storage.h"
#include "render/LayerSwitches.h"
#include "render/CraterSearch.h"
#include "render/PlanetSizes.h"
#include "render/SeededNoise.h"

namespace {

constexpr int32 kHurricaneHashStart = 380;
constexpr int32 kCraterHashStart = 425;
constexpr int32 kHurricaneRejectionLimit = 40;
constexpr int32 kCraterRejectionLimit = 150;
constexpr float kPoleLimitPerByte = 0.0033333333333f;
constexpr float kHurricaneSpacing = 0.552f;

float distanceBetween(const float a[3], const float b[3]) {
  float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return SqrtQuakeyFloat(Dot3(d, d));
}

struct HurricaneCandidate {
  float centre[3];
  float radius;
  float twist;
};

// Distances are chords, and a spacing below 1 lets storms overlap: radii 0.2 and 0.3 need 0.5 *
// 0.552 = 0.276.
bool farEnoughFromStored(const Storage* s, int32 stored, const HurricaneCandidate& candidate) {
  for (int32 j = 0; j < stored; ++j) {
    float other[3] = {s->hurricaneX[j], s->hurricaneY[j], s->hurricaneZ[j]};
    if (distanceBetween(candidate.centre, other) < (candidate.radius + s->hurricaneRadius[j]) * kHurricaneSpacing)
      return false;
  }
  return true;
}

// Draws one candidate and tests it against the pole limit and the stored
// centres; the candidate is returned and nothing is written.
bool drawHurricane(Globals* globals, int32* n, int32 pass, int32 stored, HurricaneCandidate* candidate) {
  const Storage* s = globals->storage;
  float* c = candidate->centre;
  RandomPointOnUnitSphere(&c[0], &c[1], &c[2], n, globals);
  candidate->twist = float(ParametersOf(globals)->hurricaneTwist) * 0.1f;
  // The twist changes sign south of the equator, judged before the axis is applied.
  if (c[1] < 0.0f) candidate->twist = -candidate->twist;
  float size = float(HashByte(s, (*n)++)) / 255.0f;
  // From twice the adjusted radius for a byte of 0 down to once for 255.
  candidate->radius = (2.0f - size * size) * AdjustedHurricaneRad(globals);
  c[2] = pass == 0 ? std::fabs(c[2]) : -std::fabs(c[2]);
  // At most 255 / 300 = 0.85, and drawn afresh per candidate, so storms thin out toward the poles.
  float poleLimit = float(HashByte(s, (*n)++)) * kPoleLimitPerByte;
  return std::fabs(c[1]) <= poleLimit && farEnoughFromStored(s, stored, *candidate);
}

void storeHurricane(Storage* s, int32 i, const HurricaneCandidate& candidate) {
  s->hurricaneX[i] = candidate.centre[0];
  s->hurricaneY[i] = candidate.centre[1];
  s->hurricaneZ[i] = candidate.centre[2];
  s->hurricaneRadius[i] = candidate.radius;
  s->hurricaneRadiusSq[i] = candidate.radius * candidate.radius;
  s->hurricaneTwist[i] = candidate.twist;
}

void rotateHurricanes(Storage* s, int32 count, const Matrix3x4 rotation) {
  for (int32 i = 0; i < count; ++i) {
    float centre[3] = {s->hurricaneX[i], s->hurricaneY[i], s->hurricaneZ[i]};
    // Input and output are the same array here, which the multiplication must allow.
    MultiplyRowVectorBy3x3(centre, rotation, centre);
    s->hurricaneX[i] = centre[0];
    s->hurricaneY[i] = centre[1];
    s->hurricaneZ[i] = centre[2];
  }
}

// The centre direction of a crater, folded onto the near hemisphere.
void foldedCraterCentre(const float u[3], const float v[3], float out[3]) {
  Cross3(u, v, out);
  out[2] = std::fabs(out[2]);
}

bool craterFarEnough(const Storage* s, int32 stored, const float centre[3], float radius, float spacing) {
  for (int32 j = 0; j < stored; ++j) {
    float other[3];
    // Centres are not stored, so they are found again from the axes with the same fold as the
    // candidate's.
    foldedCraterCentre(s->craters[j].axisU, s->craters[j].axisV, other);
    if (distanceBetween(centre, other) < (radius + s->craters[j].radius) * spacing) return false;
  }
  return true;
}

}  // namespace

void StorePlanetAxis(Globals* globals) {
  const TParameters* params = ParametersOf(globals);
  float* axis = globals->storage->planetAxis;
  axis[0] = -params->planetAxis[0];
  axis[1] = -params->planetAxis[1];
  axis[2] = params->planetAxis[2];
}

void PlanetAxisRotation(const float axis[3], Matrix3x4 rotation) {
  // Square to both the y axis and the planet axis, which must have unit length for its y to be the
  // cosine of the angle.
  float turnAxis[3] = {-axis[2], 0.0f, axis[0]};
  NormalizeVector(turnAxis);
  MatrixFromAxisAngle(turnAxis, ClampedAcos(axis[1]), rotation);
}

void PlaceHurricanes(Globals* globals, const Matrix3x4 rotation) {
  Storage* s = globals->storage;
  const TParameters* params = ParametersOf(globals);
  // A flat map shows the far side too, which the second pass fills.
  int32 passes = LayerSwitchesOf(params->layerMode).flatMap ? 2 : 1;
  int32 n = kHurricaneHashStart;
  int32 stored = 0;
  globals->hurricanesPlaced = 0;
  for (int32 pass = 0; pass < passes && stored < kMaxHurricanes; ++pass) {
    int32 placed = 0, rejected = 0;
    // Up to hurricaneCount + 1 storms a pass; 41 rejections in a row end it. stored runs on, so
    // the second pass also keeps clear of the first one's storms.
    while (placed <= params->hurricaneCount && rejected <= kHurricaneRejectionLimit && stored < kMaxHurricanes) {
      HurricaneCandidate candidate;
      if (drawHurricane(globals, &n, pass, stored, &candidate)) {
        storeHurricane(s, stored++, candidate);
        globals->hurricanesPlaced = stored;
        ++placed;
        rejected = 0;
      } else {
        ++rejected;
      }
    }
  }
  rotateHurricanes(s, stored, rotation);
}

void PlaceCraters(Globals* globals) {
  Storage* s = globals->storage;
  const TParameters* params = ParametersOf(globals);
  // More craters may crowd closer: a count of 20 gives 0.4, a count of 100 gives 0.
  float spacing = (100.0f - float(params->craterCount)) * 0.005f;
  int32 n = kCraterHashStart;
  int32 stored = 0, rejected = 0;
  // The body runs before the test, so a craterCount of 0 still places one. 151 rejections in a row
  // end the search.
  do {
    float a[3], b[3], v[3];
    RandomPointOnUnitSphere(&a[0], &a[1], &a[2], &n, globals);
    RandomPointOnUnitSphere(&b[0], &b[1], &b[2], &n, globals);
    // v becomes a unit vector square to a, so their cross product, the centre, has unit length
    // too.
    Cross3(a, b, v);
    NormalizeVector(v);
    // 2.5 to 5 times the adjusted radius, as the byte goes from 0 to 255.
    float radius = (float(HashByte(s, n++)) / 510.0f + 0.5f) * AdjustedCraterRad(globals) * 5.0f;
    float centre[3];
    foldedCraterCentre(a, v, centre);
    if (stored == 0 || craterFarEnough(s, stored, centre, radius, spacing)) {
      CraterRecord& record = s->craters[stored++];
      for (int i = 0; i < 3; ++i) {
        record.axisU[i] = a[i];
        record.axisV[i] = v[i];
      }
      record.radius = radius;
      record.invRadius = 1.0f / radius;
      record.logRadius = std::log(radius);
      globals->cratersPlaced = stored;
      rejected = 0;
    } else {
      ++rejected;
    }
  } while (stored <= params->craterCount && stored <= kMaxCraters - 1 && rejected <= kCraterRejectionLimit);
  FillCraterLanes(s, stored);
}
