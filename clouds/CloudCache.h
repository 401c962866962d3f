// Real clouds cached per source in the Preferences folder.
#pragma once

#include "core/Globals.h"

// Loads the cached clouds of a source into the cloud pyramid when its cache
// file exists, and records that source in TParameters.loadedCloudSource.
void Cache2MassagedClouds(Globals* globals, int32 source);
