// Settings through the host's scripting descriptor: read at the start of a
// run, written at finish, so that a recorded run replays without the dialog.
#pragma once

#include "core/Globals.h"

// True when the host will hand scripted settings to this run.
bool ScriptingParamsAreComing(Globals* globals);
// Reads scripted settings over the factory values; sets the show-dialog flag.
int16 ReadScriptParams(Globals* globals);
// Writes every setting into the host's descriptor; gives the close status.
OSErr WriteScriptParams(Globals* globals);
