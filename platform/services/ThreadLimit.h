// How many threads the program's parallel work may use.
//
// $KESMARA_THREADS when it holds a number from 1 to `most` (`kesmara render
// --threads N` sets it), else one thread per core the system reports, at
// least one and at most `most`. The plug-in's shading and the host's file
// encoding both ask here, so one setting limits both. Read afresh at each
// call; this is not a thread pool.
#pragma once

int ThreadLimit(int most);
