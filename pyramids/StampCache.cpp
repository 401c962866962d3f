/*
 * Remembers the tile bytes of finished pyramids for the whole process and hands them back when the
 * same source meets the same layout. Both entry points reduce the pyramid to a StampShape and walk
 * its tiles in table order: KeepStamp joins their bytes into one block, and RestoreStamp cuts that
 * block up again with a running offset. The list is shared behind keptLock, and entries are
 * neither replaced nor dropped, so once eight are held a new stamp is not taken.
 */
#include "pyramids/StampCache.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "pyramids/PyramidAllocation.h"

namespace {

constexpr size_t kMostKeptStamps = 8;
constexpr size_t kMostKeptStampBytes = size_t(4) << 20;  // a 512 x 512 grey stamp takes 350 kB

// What decides a pyramid's pixels besides the source: its sample kind, edge
// handling and the layout of its levels and tiles.
struct StampShape {
  int32 pyrkind = 0;
  int32 bytesPerPixel = 0;
  uint8 edgeMode = 0;
  int32 lastLevel = 0;
  std::vector<int32> tiles;  // top, left, width, height of each tile

  // Compares every field, the tile list included; a new field that affects the pixels must also be
  // filled in by shapeOf.
  bool operator==(const StampShape&) const = default;
};

StampShape shapeOf(const PyramidDescriptor* pyramid) {
  StampShape shape{pyramid->pyrkind, pyramid->bytesPerPixel, pyramid->edgeMode, pyramid->lastLevel, {}};
  for (int32 i = 0; i < pyramid->tileCount; ++i) {
    const PyrTile& tile = pyramid->tileTable[i];
    shape.tiles.insert(shape.tiles.end(), {tile.top, tile.left, tile.width, tile.height});
  }
  return shape;
}

size_t tileBytes(const PyramidDescriptor* pyramid, int32 index) {
  // A negative pixel size counts as 0 instead of wrapping to a huge size_t.
  return size_t(PixelsInTile(pyramid, index)) * size_t(std::max(pyramid->bytesPerPixel, 0));
}

// A null tile passes only if it holds no bytes, so the copies below do not go through null.
bool hasEveryTile(const PyramidDescriptor* pyramid) {
  if (!pyramid->tileTable || pyramid->tileCount < 1) return false;
  for (int32 i = 0; i < pyramid->tileCount; ++i)
    if (!pyramid->tileTable[i].data && tileBytes(pyramid, i) > 0) return false;
  return true;
}

struct KeptStamp {
  std::vector<uint8> source;
  StampShape shape;
  std::vector<uint8> pixels;  // every tile's bytes, in tile order
};

std::mutex keptLock;
std::vector<KeptStamp> kept;

}  // namespace

bool RestoreStamp(PyramidDescriptor* pyramid, std::span<const uint8> source) {
  if (!pyramid || !hasEveryTile(pyramid)) return false;
  StampShape shape = shapeOf(pyramid);
  std::lock_guard<std::mutex> lock(keptLock);
  auto match = std::find_if(kept.begin(), kept.end(),
                            [&](const KeptStamp& k) { return k.shape == shape && std::ranges::equal(k.source, source); });
  if (match == kept.end()) return false;
  size_t offset = 0;
  for (int32 i = 0; i < pyramid->tileCount; ++i) {
    size_t bytes = tileBytes(pyramid, i);
    // Passing null to memcpy is undefined even for 0 bytes, hence the test.
    if (bytes > 0) std::memcpy(pyramid->tileTable[i].data, match->pixels.data() + offset, bytes);
    offset += bytes;
  }
  return true;
}

void KeepStamp(const PyramidDescriptor* pyramid, std::span<const uint8> source) {
  if (!pyramid || !hasEveryTile(pyramid)) return;
  try {
    size_t total = 0;
    for (int32 i = 0; i < pyramid->tileCount; ++i) total += tileBytes(pyramid, i);
    if (total > kMostKeptStampBytes || source.size() > kMostKeptStampBytes) return;
    KeptStamp stamp{{source.begin(), source.end()}, shapeOf(pyramid), {}};
    stamp.pixels.reserve(total);
    for (int32 i = 0; i < pyramid->tileCount; ++i) {
      const auto* bytes = static_cast<const uint8*>(pyramid->tileTable[i].data);
      stamp.pixels.insert(stamp.pixels.end(), bytes, bytes + tileBytes(pyramid, i));
    }
    // The copy is built before the lock is taken, so other threads wait only for the move into the
    // list.
    std::lock_guard<std::mutex> lock(keptLock);
    if (kept.size() < kMostKeptStamps) kept.push_back(std::move(stamp));
  } catch (const std::bad_alloc&) {
    // Not kept: the next load builds the pyramid again.
  }
}
