/*
 * Turns a width, height and sample kind into a tiled pyramid: it computes level sizes and tile
 * ranges, allocates one table for all levels, then a pixel block for each entry. The allocation
 * entry points all go through TryToAllocatePyramid_2006, which frees old tiles before taking new
 * ones. tileCount and tileTable tell the freeing code what is held, so one of the InitPyramidProcs
 * functions must set them first.
 */
#include "pyramids/PyramidAllocation.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/Globals.h"
#include "core/RobustMemory.h"

namespace {

// In a real kind's row, bytesPerPixel is channels times bytesPerChannel. A row's position in
// kKinds is its pyrkind code, so rows cannot be reordered or closed up.
struct KindTraits {
  int32 channels;
  int32 bytesPerPixel;
  int32 bytesPerChannel;
  float maxValue;
  float unitScale;
};

// Indexed by pyrkind; zero rows are codes that are not kinds.
constexpr KindTraits kKinds[] = {
    {1, 1, 1, 255.0f, 1.0f / 255.0f},      // kPyrGray8bit
    {1, 2, 2, 32768.0f, 1.0f / 32768.0f},  // kPyrGray16bit
    {1, 2, 2, 1.0f, 1.0f},                 // kPyrGray16bitUnit
    {4, 4, 1, 255.0f, 1.0f / 255.0f},      // kPyrColor32bit
    {4, 8, 2, 32768.0f, 1.0f / 32768.0f},  // kPyrColor64bit
    {1, 4, 4, 1.0f, 1.0f},                 // kPyrGray32bitFloat
    {0, 0, 0, 0.0f, 0.0f},                 // 6: not a kind
    {3, 6, 2, 1.0f, 1.0f},                 // kPyrSlopes48bit
    {0, 0, 0, 0.0f, 0.0f},                 // 8: not a kind
    {4, 16, 4, 1.0f, 1.0f},                // kPyrColor128bit
};

// Rounds the half up to even until 2 and 1 are reached: 100 gives 50, 26, 14, 8, 4, 2, 1. The
// longest chain, from 32767, goes to 16384 and reaches 1 at level 15, within the kPyrMaxLevels
// entries of the arrays.
int32 nextLevelSide(int32 side) {
  int32 half = (side + 1) / 2;
  return (half > 2 && (half & 1)) ? half + 1 : half;
}

int32 tilesAlong(int32 side) { return (side + kPyrTileSize - 1) / kPyrTileSize; }

// Level sizes and tile runs of every level (InitFastPyramidOffsets and the
// counting half of the tile allocation); gives the total tile count.
int32 layOutLevels(PyramidDescriptor* p, int32 width, int32 height) {
  int32 tiles = 0;
  int32 level = 0;
  for (;; ++level) {
    p->levelWidth[level] = p->samplerWidth[level] = width;
    p->levelHeight[level] = p->samplerHeight[level] = height;
    p->levelMaxX[level] = width - 1;
    p->levelMaxY[level] = height - 1;
    p->tilesAcross[level] = tilesAlong(width);
    p->firstTile[level] = tiles;
    // Tile numbers run on from level to level: a 1300 x 600 image has 3 x 2 tiles at level 0,
    // numbers 0 to 5, and its 650 x 300 level 1 has numbers 6 and 7.
    tiles += tilesAlong(width) * tilesAlong(height);
    p->lastTile[level] = tiles - 1;
    // Level 0 never ends the chain, so a 1 x 1 image gets two levels.
    if (level > 0 && width == 1 && height == 1) break;
    width = nextLevelSide(width);
    height = nextLevelSide(height);
  }
  p->lastLevel = level;
  return tiles;
}

// Pixel blocks go first because their pointers and buffers are kept in the table. The zero count
// makes a later DisposePyramidData return at once.
void freeTiles(PyramidDescriptor* p) {
  for (int32 i = 0; i < p->tileCount; ++i) {
    PyrTile& tile = p->tileTable[i];
    RobustDisposePtr(&tile.data, &tile.buffer, p->bufferProcs);
  }
  RobustDispose(&p->tileTable, &p->tileTableBuffer, p->bufferProcs);
  p->tileCount = 0;
}

// Gives every entry its place in its level and its pixel block; false at
// the first block that cannot be had.
bool allocateTileBlocks(PyramidDescriptor* p) {
  for (int32 level = 0; level <= p->lastLevel; ++level) {
    int32 across = p->tilesAcross[level];
    for (int32 index = p->firstTile[level]; index <= p->lastTile[level]; ++index) {
      // In a 1300 x 600 level, three tiles across, the fifth tile is column 1, row 1: left 512,
      // top 512, its height cut to 600 - 512 = 88.
      int32 column = (index - p->firstTile[level]) % across;
      int32 row = (index - p->firstTile[level]) / across;
      PyrTile& tile = p->tileTable[index];
      tile.left = column * kPyrTileSize;
      tile.top = row * kPyrTileSize;
      tile.width = std::min(kPyrTileSize, p->levelWidth[level] - tile.left);
      tile.height = std::min(kPyrTileSize, p->levelHeight[level] - tile.top);
      int64_t bytes = int64_t(tile.width) * tile.height * p->bytesPerPixel;  // at most 4 MiB
      tile.data = RobustNewPtr(int32(bytes), &tile.buffer, p->bufferProcs);
      if (!tile.data) return false;
    }
  }
  return true;
}

// The whole tile table and every tile, or nothing.
bool doTotalTileAllocation(PyramidDescriptor* p, int32 width, int32 height) {
  int32 tiles = layOutLevels(p, width, height);
  int64_t bytes = int64_t(tiles) * int64_t(sizeof(PyrTile));
  p->tileTable = static_cast<PyrTile*>(RobustNewPtr(int32(bytes), &p->tileTableBuffer, p->bufferProcs));
  if (!p->tileTable) return false;
  // Entries are blanked and the count set before any block is taken: if one fails midway,
  // freeTiles walks the whole table and must find null pointers in the entries not reached.
  for (int32 i = 0; i < tiles; ++i) p->tileTable[i] = PyrTile{nullptr, nullptr, -1, -1, -1, -1};
  p->tileCount = tiles;
  if (allocateTileBlocks(p)) return true;
  freeTiles(p);
  return false;
}

int32 kindFromOldType(int32 oldType) {
  if (oldType == 1) return kPyrGray8bit;
  if (oldType == 2) return kPyrGray16bitUnit;
  return kPyrColor32bit;
}

}  // namespace

bool PyrKindIsValid(int32 pyrkind) {
  return pyrkind >= 0 && pyrkind < int32(std::size(kKinds)) && kKinds[pyrkind].channels != 0;
}

// The first allocation begins with DisposePyramidData, which would take leftover values in these
// fields for tiles. Without globals or a filter record the suite is null.
void InitPyramidProcs(PyramidDescriptor* pyramid, Globals* globals) {
  FilterRecord* record = globals ? globals->filterRecord : nullptr;
  pyramid->bufferProcs = record ? record->bufferProcs : nullptr;
  pyramid->globals = globals;
  pyramid->tileCount = 0;
  pyramid->tileTable = nullptr;
  pyramid->tileTableBuffer = nullptr;
}

void InitPyramidProcs_from_another_pyr(PyramidDescriptor* pyramid, const PyramidDescriptor* other) {
  pyramid->bufferProcs = other->bufferProcs;
  pyramid->globals = other->globals;
  pyramid->tileCount = 0;
  pyramid->tileTable = nullptr;
  pyramid->tileTableBuffer = nullptr;
}

bool TryToAllocatePyramid_2006(PyramidDescriptor* pyramid, int32 width, int32 height, int32 pyrkind,
                               uint8 edgeMode, bool) {
  if (!pyramid || width < 1 || height < 1 || width > kPyrMaxSide || height > kPyrMaxSide) return false;
  if (!PyrKindIsValid(pyrkind)) return false;
  DisposePyramidData(pyramid);
  const KindTraits& kind = kKinds[pyrkind];
  // allocateTileBlocks sizes blocks by this field, so it is set before the allocation; the other
  // kind fields wait until that succeeds.
  pyramid->bytesPerPixel = kind.bytesPerPixel;
  if (!doTotalTileAllocation(pyramid, width, height)) return false;
  pyramid->pyrkind = pyrkind;
  pyramid->channels = kind.channels;
  pyramid->bytesPerChannel = kind.bytesPerChannel;
  pyramid->edgeMode = edgeMode;
  pyramid->unitScale = kind.unitScale;
  pyramid->maxValue = kind.maxValue;
  return true;
}

bool TryToAllocatePyramid_new(PyramidDescriptor* pyramid, int32 width, int32 height, int32 pyrkind, uint8 edgeMode) {
  return TryToAllocatePyramid_2006(pyramid, width, height, pyrkind, edgeMode, false);
}

bool TryToAllocateCanvas_new(PyramidDescriptor* pyramid, int32 width, int32 height, int32 pyrkind, uint8 edgeMode) {
  return TryToAllocatePyramid_2006(pyramid, width, height, pyrkind, edgeMode, false);
}

bool TryToAllocatePyramid_old(PyramidDescriptor* pyramid, int32 width, int32 height, int32 oldType, uint8 edgeMode) {
  return TryToAllocatePyramid_2006(pyramid, width, height, kindFromOldType(oldType), edgeMode, false);
}

bool TryToAllocateCanvas_old(PyramidDescriptor* pyramid, int32 width, int32 height, int32 oldType, uint8 edgeMode) {
  return TryToAllocatePyramid_2006(pyramid, width, height, kindFromOldType(oldType), edgeMode, false);
}

bool AllocateColorPyramids(int32 width, int32 height, Globals* globals, int32 firstSlot) {
  // A negative firstSlot starts at slot 0; one past the last slot allocates nothing and returns
  // true.
  for (int32 i = std::max(firstSlot, 0); i < int32(std::size(globals->pyramidSlots)); ++i)
    if (!TryToAllocatePyramid_new(&globals->pyramidSlots[i], width, height, kPyrGray8bit, kPyrEdgeClamp)) return false;
  return true;
}

void DisposePyramidData(PyramidDescriptor* pyramid) {
  if (!pyramid || pyramid->tileCount < 1 || !pyramid->tileTable) return;
  freeTiles(pyramid);
}

// The int16 casts hold because no allocated side exceeds 32767.
void GetBoundingRectOfPyrLevel(const PyramidDescriptor* pyramid, int32 level, Rect* rect) {
  if (!pyramid || level < 0 || level > pyramid->lastLevel) {
    *rect = Rect{};
    return;
  }
  *rect = Rect{0, 0, int16(pyramid->levelHeight[level]), int16(pyramid->levelWidth[level])};
}

bool PyramidsAreSimilarSizeAtLevel0(const PyramidDescriptor* a, const PyramidDescriptor* b) {
  return a->levelWidth[0] == b->levelWidth[0] && a->levelHeight[0] == b->levelHeight[0];
}

// Equal bytesPerPixel does not mean equal kind: kPyrColor32bit and kPyrGray32bitFloat both take 4
// bytes.
bool PyramidsAreSimilar(const PyramidDescriptor* a, const PyramidDescriptor* b) {
  return PyramidsAreSimilarSizeAtLevel0(a, b) && a->bytesPerPixel == b->bytesPerPixel &&
         a->lastLevel == b->lastLevel;
}

// index counts through the whole table, across levels.
int32 PixelsInTile(const PyramidDescriptor* pyramid, int32 index) {
  if (index < 0 || index >= pyramid->tileCount) return 0;
  const PyrTile& tile = pyramid->tileTable[index];
  return tile.width * tile.height;
}
