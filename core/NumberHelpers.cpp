#include "core/NumberHelpers.h"

#include <bit>

#include "platform/quickdraw/QDRandom.h"

int16 QDRandom() { return Random(); }

bool qem_isnan(float value) { return (std::bit_cast<uint32>(value) & 0x7FFFFFFF) > 0x7F7FFFFF; }
