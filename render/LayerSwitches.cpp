/*
 * Looks up a layer mode's drawing switches in a constant table, so the shading reads flags instead
 * of testing modes itself.
 */
#include "render/LayerSwitches.h"

namespace {

// mode, flat map, lit layer, atmosphere, clouds, city lights
constexpr LayerSwitches kSwitches[] = {
    {layerNormal, false, true, true, true, true},
    {layerComposite, false, true, true, true, true},
    {layerLitMap, true, true, true, true, true},
    {layerMapColor, true, false, false, false, false},
    {layerLandColor, true, false, false, false, false},
    {layerLandBump, true, false, false, false, false},
    {layerOceanMask, true, false, false, false, false},
    {layerAirColor, true, true, true, false, false},
    {layerCloudMask, true, false, false, true, false},
    {layerCloudBump, true, false, false, true, false},
    {layerCities, true, false, false, false, true},
    {layerMural, true, true, true, true, true},
    {layerHypsometric, true, true, false, false, false},
    {layerBumpWithoutOcean, true, false, false, false, false},
};

}  // namespace

// Rows are found by position, not by their mode field, so the table must stay in mode order
// without gaps. The range check comes first because it keeps the index inside the table.
LayerSwitches LayerSwitchesOf(int32 layerMode) {
  if (layerMode < kFirstLayerMode || layerMode > kLastLayerMode) layerMode = layerNormal;
  return kSwitches[layerMode - kFirstLayerMode];
}
