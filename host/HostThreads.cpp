/*
 * Passes the host's ceiling to ThreadLimit, keeping no state between calls.
 */
#include "host/HostThreads.h"

#include "host/CommandLine.h"
#include "platform/services/ThreadLimit.h"

int HostThreadCount() { return ThreadLimit(kMostThreads); }
