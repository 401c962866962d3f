#include "core/PortFlush.h"

void FlushRect(CGrafPtr, const Rect*) {}
