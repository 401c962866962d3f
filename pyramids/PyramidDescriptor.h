// The pyramid: the program's one image container.
//
// A pyramid is a tiled multi-resolution image. Level 0 is the image; every
// further level is the 2:1 reduction of the one before, down to 1 x 1 (at
// most kPyrMaxLevels levels). Each level is cut into tiles of at most
// 512 x 512 pixels, listed in one tile table level by level, each level's
// tiles row by row. A descriptor is plain storage embedded in its owner; it
// holds pixels exactly while tileTable is non-null. Pixel memory comes from
// the host's buffer suite with the platform allocator as fallback, and a
// pyramid is allocated whole or not at all. Reads clamp coordinates into the
// level; writes outside it are ignored (PixelAccess.h).
#pragma once

#include "platform/psapi/PIFilter.h"

struct Globals;

constexpr int kPyrMaxLevels = 20;
constexpr int kPyrTileSize = 512;
constexpr int kPyrTileShift = 9;
constexpr int kPyrTileMask = kPyrTileSize - 1;
constexpr int32 kPyrMaxSide = 32767;  // level rectangles are 16-bit

// Sample kinds (pyrkind). 6, 8 and codes above 9 are not kinds.
enum PyrKind : int32 {
  kPyrGray8bit = 0,        // one byte, full intensity 255
  kPyrGray16bit = 1,       // one uint16, full intensity 32768
  kPyrGray16bitUnit = 2,   // one uint16, unit scale 1.0; never reduced
  kPyrColor32bit = 3,      // one native uint32: ch1 << 24 | ch2 << 16 | ch3 << 8 | ch4
  kPyrColor64bit = 4,      // four uint16 ch1..ch4, full intensity 32768
  kPyrGray32bitFloat = 5,  // one float, full intensity 1.0
  kPyrSlopes48bit = 7,     // three int16
  kPyrColor128bit = 9,     // four floats ch1..ch4, full intensity 1.0
};

// How the 5 x 5 samplers treat taps beyond the level edge.
enum PyrEdgeMode : uint8 {
  kPyrEdgeClamp = 0,
  kPyrEdgeWrapXY = 1,
  kPyrEdgeWrapX = 2,
};

// One tile: a block of width x height pixels, row-major, rows width *
// bytesPerPixel bytes apart. A fresh entry holds {null, null, -1, -1, -1, -1}.
struct PyrTile {
  BufferID buffer;  // host buffer of the pixels; null when the platform allocator gave them
  void* data;
  int32 top;   // y of the tile's first row in its level
  int32 left;  // x of its first column
  int32 width;
  int32 height;
};

struct PyramidDescriptor {
  int32 levelWidth[kPyrMaxLevels];
  int32 levelHeight[kPyrMaxLevels];
  int32 samplerWidth[kPyrMaxLevels];   // copies of the level sizes; the unit samplers scale by them
  int32 samplerHeight[kPyrMaxLevels];
  int32 levelMaxX[kPyrMaxLevels];      // levelWidth - 1
  int32 levelMaxY[kPyrMaxLevels];      // levelHeight - 1
  int32 lastLevel;                     // number of levels - 1
  int32 bytesPerPixel;
  int32 channels;
  int32 bytesPerChannel;
  int32 pyrkind;
  int32 tileCount;                     // 0: no tiles
  PyrTile* tileTable;                  // null: not allocated
  BufferID tileTableBuffer;            // host buffer of the table, or null
  int32 firstTile[kPyrMaxLevels];      // index of each level's first tile
  int32 lastTile[kPyrMaxLevels];
  int32 tilesAcross[kPyrMaxLevels];    // tiles in one row of tiles
  BufferProcs* bufferProcs;            // the host suite every block comes from
  Globals* globals;                    // the owner, whose Storage holds the filter tables
  uint8 edgeMode;                      // PyrEdgeMode
  float unitScale;                     // 1 / maxValue
  float maxValue;                      // stored value of full intensity
};
