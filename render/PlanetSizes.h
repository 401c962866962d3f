// Sizes of the planet, hurricanes and craters from the settings.
#pragma once

#include "core/Globals.h"

// The planet's radius in pixels for a size setting (0..100) and image:
// (size^2 integer-divided by 10) thousandths of the smaller side, at least 1.
int32 KesmaAdjustedSunRadius(int32 size, int32 width, int32 height);
// Hurricane radius on the unit sphere: the setting x 0.006.
float AdjustedHurricaneRad(const Globals* globals);
// Crater size factor: the setting x 0.0012.
float AdjustedCraterRad(const Globals* globals);
