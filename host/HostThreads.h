// How many threads the host's own work (encoding the saved file) may use.
//
// The same limit the plug-in shades with (ThreadLimit), at most kMostThreads:
// $KESMARA_THREADS, which `kesmara render --threads N` sets, else one thread
// per core. Read afresh at each call; this is not a thread pool.
#pragma once

int HostThreadCount();
