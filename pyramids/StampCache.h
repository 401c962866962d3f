// Finished stamp pyramids kept for the rest of the process.
//
// Loading a stamp copies its bytes into the tiles and rebuilds the smaller
// levels: the same work, giving the same pixels, every time the same bytes
// go into a pyramid of the same shape (every render and every preview loads
// the bundle's five stamps again). KeepStamp remembers a finished pyramid's
// tiles under its source bytes and shape; RestoreStamp copies them into a
// freshly allocated pyramid when both match, byte for byte. A few stamps
// are kept (the bundle has five); safe to call from any thread.
#pragma once

#include <span>

#include "pyramids/PyramidDescriptor.h"

// True when a stamp made from source into a pyramid shaped like this one
// was kept: its tiles are then copied in, every level filled.
bool RestoreStamp(PyramidDescriptor* pyramid, std::span<const uint8> source);

// Remembers the finished pyramid made from source (while there is room).
void KeepStamp(const PyramidDescriptor* pyramid, std::span<const uint8> source);
