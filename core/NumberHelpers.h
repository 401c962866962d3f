// Small numeric helpers: the platform random generator and a NaN test.
#pragma once

#include "platform/mactypes/MacTypes.h"

// The platform's QuickDraw Random as a signed 16-bit value. Its generator is
// seeded at every prepare; random settings and the flicker of city lights
// draw on it, everything else random in a render comes from seeded tables.
int16 QDRandom();

// True when every exponent bit is set: NaN and plus or minus infinity.
bool qem_isnan(float value);

// The integer part of value, saturated into the int32 range; NaN gives 0.
// For values from settings or arithmetic that may leave the range.
int32 SaturatingTruncate(double value);
