// A square block of pixels of one pyramid level, as the filters read it.
//
// The block's top-left pixel is (left, top); tap (r, k) is the pixel k
// columns right and r rows down. A block inside the level and inside one
// tile is read straight from that tile's memory; any other block maps each
// column and row through the caller's edge rule (clamp or wrap) and looks
// every tap up through the tile table. Both ways give the same addresses
// for a block inside one tile, so filters may take either.
#pragma once

#include <cstddef>

#include "pyramids/PixelAccess.h"

// A block inside one tile: its rows one tile stride apart. PixelBytes, when
// not 0, is the pyramid's bytesPerPixel known to the caller at compile time.
template <int Side, int PixelBytes = 0>
struct TileBlock {
  TileBlock(const PyramidDescriptor* p, int32 level, int32 left, int32 top)
      : corner(PyrPixelAddress(p, left, top, level)),
        stride(std::ptrdiff_t(PyrTileOf(p, left, top, level).width) * p->bytesPerPixel),
        pixelBytes(p->bytesPerPixel) {}
  const uint8* at(int r, int k) const { return corner + r * stride + k * (PixelBytes != 0 ? PixelBytes : pixelBytes); }
  const uint8* corner;
  std::ptrdiff_t stride;
  std::ptrdiff_t pixelBytes;
};

// A block near an edge or across tiles: every tap mapped and looked up.
template <int Side>
struct MappedBlock {
  template <typename MapColumn, typename MapRow>
  MappedBlock(const PyramidDescriptor* p, int32 level, int32 left, int32 top, MapColumn mapColumn, MapRow mapRow) {
    int32 columns[Side];
    for (int k = 0; k < Side; ++k) columns[k] = mapColumn(left + k);
    for (int r = 0; r < Side; ++r) {
      int32 row = mapRow(top + r);
      for (int k = 0; k < Side; ++k) taps[r][k] = PyrPixelAddress(p, columns[k], row, level);
    }
  }
  const uint8* at(int r, int k) const { return taps[r][k]; }
  const uint8* taps[Side][Side];
};

// True when the whole block lies inside the level and inside one tile.
template <int Side>
bool BlockInsideOneTile(const PyramidDescriptor* p, int32 level, int32 left, int32 top) {
  return left >= 0 && top >= 0 && left + Side - 1 <= p->levelMaxX[level] && top + Side - 1 <= p->levelMaxY[level] &&
         (left & kPyrTileMask) <= kPyrTileSize - Side && (top & kPyrTileMask) <= kPyrTileSize - Side;
}

// Runs use on the block, as a TileBlock when it lies inside one tile, else
// as a MappedBlock through the edge rules. PixelBytes as for TileBlock.
template <int Side, int PixelBytes = 0, typename MapColumn, typename MapRow, typename Use>
void WithPixelBlock(const PyramidDescriptor* p, int32 level, int32 left, int32 top, MapColumn mapColumn,
                    MapRow mapRow, Use use) {
  if (BlockInsideOneTile<Side>(p, level, left, top))
    use(TileBlock<Side, PixelBytes>(p, level, left, top));
  else
    use(MappedBlock<Side>(p, level, left, top, mapColumn, mapRow));
}
