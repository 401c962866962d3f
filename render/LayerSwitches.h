// What each output layer mode turns on in the shading.
//
// A layer mode outside 1..14 (only from a damaged file or script) renders
// as the normal layer, so that no mode reaches the shading unmatched.
#pragma once

#include "core/TParameters.h"

struct LayerSwitches {
  int32 mode;        // the mode the shading runs, always 1..14
  bool flatMap;      // a map of the whole globe instead of the sphere
  bool litLayer;     // surface lit by the sun
  bool atmosphere;   // the atmosphere may be drawn
  bool clouds;       // clouds and their shadows may be drawn
  bool cityLights;   // city lights may be drawn
};

LayerSwitches LayerSwitchesOf(int32 layerMode);
