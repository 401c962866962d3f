// Loading grey images stored as 'DATA' resources into pyramids.
//
// A stamp resource holds width x height bytes with no header, one unsigned
// byte per pixel, row-major, top row first. Whatever the resource holds,
// the pyramid ends fully defined: a short or missing resource leaves the
// pixels it does not cover at 0, so the same resources always give the same
// image; bytes past the image are not read. The smaller levels are rebuilt.
// The bundle's terrain image and crater stamps are loaded this way into the
// image slots of Globals.
#pragma once

#include "pyramids/PyramidDescriptor.h"

constexpr ResType kStampResourceType = FourCC("DATA");

constexpr int32 kTerrainImageSide = 512;
constexpr int32 kCraterImageSide = 384;
constexpr int16 kTerrainImageResource = 1001;
constexpr int16 kFirstCraterResource = 1002;

// Allocates the bound pyramid at width x height (old type code, clamped
// edges) and fills it from resource 'DATA' id of the current resource
// chain. False only when the allocation fails.
bool MakePyramidCopyRaw_old(PyramidDescriptor* pyramid, int16 resourceID, int32 width, int32 height, int32 oldType);

// Loads the terrain image and the four crater stamps from the bundle's
// resources into their image slots (allocating them); a missing resource
// loads as a black image. Gives the last load's result.
bool FillKesmaCraters(Globals* globals);
