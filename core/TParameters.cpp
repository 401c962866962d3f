/*
 * Maps a layer mode number to its metadata name through a table kept in the enum's order.
 */
#include "core/TParameters.h"

#include <iterator>

namespace {

constexpr const char* kLayerModeNames[] = {
    "normal",     "composite", "lit map",    "map color",     "land color",
    "land bump",  "ocean mask", "air color", "cloud mask",    "cloud bump",
    "cities",     "mural",     "hypsometric", "bump w/o ocean",
};
static_assert(std::size(kLayerModeNames) == kLastLayerMode);

}  // namespace

const char* LayerModeName(int32 layerMode) {
  if (layerMode < kFirstLayerMode || layerMode > kLastLayerMode) return nullptr;
  // Modes start at 1, so mode 3 reads index 2, "lit map".
  return kLayerModeNames[layerMode - kFirstLayerMode];
}
