// Numbers read from text the way CoreFoundation's string scanners read them
// (CFStringGetIntValue, CFStringGetDoubleValue), whatever the C locale says.
//
// Leading white space is skipped, then an optional sign and as many
// characters as make a number; whatever follows is ignored. Text that does
// not start with a number gives 0. The decimal mark is always '.', so "12.5"
// is twelve and a half under every locale. Integers beyond the 32-bit range
// give the nearest end of it; a double beyond the range of doubles gives an
// infinity of its sign, one too small gives 0. No infinities or NaNs are read
// from words, and no hexadecimal.
#pragma once

#include <string_view>

#include "platform/mactypes/MacTypes.h"

int32 TextToInt32(std::string_view text);
double TextToDouble(std::string_view text);
