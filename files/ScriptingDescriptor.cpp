#include "files/ScriptingDescriptor.h"

// Not built yet: no scripted settings are read or written.
bool ScriptingParamsAreComing(Globals*) { return false; }
int16 ReadScriptParams(Globals*) { return 0; }
OSErr WriteScriptParams(Globals*) { return noErr; }
