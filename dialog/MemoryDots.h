// The memory dots: preset slots with thumbnails.
#pragma once

#include "core/Globals.h"

// Forgets the memory well's thumbnail without releasing it (the previous
// dialog already did).
void NullifyPICT_Memdot_Thumbnail(Globals* globals);
