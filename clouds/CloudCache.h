// Real clouds cached per source in the Preferences folder, so that later
// runs (and runs without a network) start with them.
//
// Cache file of source N, "Kesmara cached clouds NN", big-endian int32:
//   magic 0xFEDCABB0, version 1 (ignored on reading), picture width and
//   height, disk left, width, top and height truncated to integers, the
//   number of the source whose picture it is; then every level of the
//   cloud map from level 0, rows from the top, one byte a pixel.
// A file is written whole or not at all. The reader refuses, leaving the
// loaded flag 0 and the map as it was, a foreign magic, sizes the pyramid
// store refuses and a file shorter than the levels its sizes announce.
#pragma once

#include <string>

#include "core/Globals.h"

constexpr int32 kCloudCacheMagic = int32(0xFEDCABB0);
constexpr int32 kCloudCacheVersion = 1;
constexpr int32 kCloudCacheHeaderBytes = 36;

std::string CloudCacheFileName(int32 source);

// Writes the loaded cloud map as cache file N; the first error, or noErr
// (noErr and nothing written without a map).
OSErr MassagedClouds2Cache(Globals* globals, int32 source);
// Loads cache file N into the cloud map; on success the settings' cloud
// source and loaded source become N and cloudCacheLoaded is set.
void Cache2MassagedClouds(Globals* globals, int32 source);
// The clouds a render starts from: cache file N loaded again, unless the
// loaded map is source N's own download that its cache file does not hold
// (Storage.cloudsNotCached: the cache write failed), which stays as it is.
void CachedCloudsForRender(Globals* globals, int32 source);
