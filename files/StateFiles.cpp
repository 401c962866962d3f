#include "files/StateFiles.h"

// Not built yet: nothing is cached between runs and there is no memory-dot map.
void Settings2Cache(Globals*) {}
void Cache2Settings(Globals*) {}
void ReadInvocationBracketingSettingsFile(Globals*) {}
void WriteInvocationBracketingSettingsFile(Globals*) {}
