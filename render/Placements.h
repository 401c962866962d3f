// Seeded placement of hurricanes and craters, and the planet-axis rotation.
//
// Placements draw from the byte table (init_hash first) with running
// counters, so the same seed and settings place the same features.
// Hurricanes are kept apart from each other and from the poles; a sphere
// view places them on the near hemisphere only, a flat map also on the far
// one; at most kMaxHurricanes are stored. Craters are kept apart by a
// spacing that shrinks as the count grows; at most kMaxCraters are stored
// and the last one stored is never drawn.
#pragma once

#include "core/Globals.h"
#include "render/VectorMath.h"

// Storage.planetAxis from the setting: (-x, -y, z).
void StorePlanetAxis(Globals* globals);
// The rotation that carries (0, 1, 0), as a row vector times it, onto axis.
void PlanetAxisRotation(const float axis[3], Matrix3x4 rotation);

// Fills the hurricane tables and Globals.hurricanesPlaced; centres are
// rotated with the planet axis.
void PlaceHurricanes(Globals* globals, const Matrix3x4 rotation);

// Fills Storage.craters and Globals.cratersPlaced.
void PlaceCraters(Globals* globals);
