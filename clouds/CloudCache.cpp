#include "clouds/CloudCache.h"

// Not built yet: there is no cloud cache, so nothing loads.
void Cache2MassagedClouds(Globals*, int32) {}
