// The host's display-pixels service: drawing a plug-in's pixel map.
//
// Only 8-bit maps are drawn, grey (mode 1) or RGB (mode 3), as image
// editors draw them; the source rectangle must lie inside the map's bounds
// and the map's strides must fit its planes. The pixels go into the current
// drawing port at (row, column) of its coordinates.
#pragma once

#include "platform/psapi/PIFilter.h"

// noErr when drawn; paramErr for a map that cannot be drawn.
OSErr DrawPixelMap(const PSPixelMap& map, const VRect& source, int32 dstRow, int32 dstCol);
