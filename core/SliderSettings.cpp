/*
 * Clamps numbers to a range and does so in place for settings listed in kSliderSettings, matched
 * by member address.
 */
#include "core/SliderSettings.h"

#include <cmath>

double HeldToRange(double value, int32 minimum, int32 maximum) {
  return std::fmin(std::fmax(value, double(minimum)), double(maximum));
}

void HoldSettingToSliderRange(TParameters* settings, int32* field) {
  // A stored 130 becomes 100.
  for (int32 TParameters::*setting : kSliderSettings)
    if (&(settings->*setting) == field) *field = int32(HeldToRange(*field, kSliderPairMinimum, kSliderPairMaximum));
}
