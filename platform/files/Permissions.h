// Access permissions asked for when a file, fork or resource file is opened.
#pragma once

#include "platform/mactypes/MacTypes.h"

constexpr int8 fsRdPerm = 1;    // read only
constexpr int8 fsWrPerm = 2;    // write (a fork so opened can also be read)
constexpr int8 fsRdWrPerm = 3;  // read and write
