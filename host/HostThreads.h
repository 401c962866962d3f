// How many threads the host's own work (encoding the saved file) may use.
//
// The same limit the plug-in shades with: $KESMARA_THREADS when it holds a
// number from 1 to kMostThreads (`kesmara render --threads N` sets it), else
// one thread per core the system reports (at least one, at most
// kMostThreads). Read afresh at each call; this is not a thread pool.
#pragma once

int HostThreadCount();
