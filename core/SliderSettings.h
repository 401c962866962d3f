// The settings the main dialog shows with a slider and its number box, and
// the range every such pair holds a number to.
//
// The control association table gives each pair this range; settings files
// hold what they read to it, as the pair holds a typed number. Plain data
// and arithmetic: nothing here touches a window.
#pragma once

#include <array>

#include "core/TParameters.h"

constexpr int32 kSliderPairMinimum = 0;
constexpr int32 kSliderPairMaximum = 100;

// The 23 settings shown by slider pairs.
inline constexpr std::array<int32 TParameters::*, 23> kSliderSettings = {
    &TParameters::atmosphereThickness, &TParameters::cloudHeight,     &TParameters::cloudShadow,
    &TParameters::lightingContrast,    &TParameters::planetSize,      &TParameters::terrainRoughness,
    &TParameters::hurricaneRadius,     &TParameters::hurricaneCount,  &TParameters::hurricaneTwist,
    &TParameters::atmosphereBrightness, &TParameters::seaLevel,       &TParameters::landColorBalance,
    &TParameters::craterCount,         &TParameters::craterRadius,    &TParameters::cityDensity,
    &TParameters::cloudSmoothness,     &TParameters::cloudShear,      &TParameters::craterDepth,
    &TParameters::cloudGain,           &TParameters::iceExtent,       &TParameters::cloudRelief,
    &TParameters::relief,              &TParameters::cloudAmount,
};

// A number held to minimum..maximum, as a slider pair holds a typed one.
double HeldToRange(double value, int32 minimum, int32 maximum);

// Holds the setting at field (a member of *settings) to the pairs' range
// when a slider pair shows it; any other setting is left as it is.
void HoldSettingToSliderRange(TParameters* settings, int32* field);
