#include "files/StateFiles.h"

// Not built yet: nothing is cached between runs.
void Settings2Cache(Globals*) {}
