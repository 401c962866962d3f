#include "dialog/MemoryDots.h"

#include "core/Storage.h"

void NullifyPICT_Memdot_Thumbnail(Globals* globals) { globals->storage->memdotThumbnail = nullptr; }
