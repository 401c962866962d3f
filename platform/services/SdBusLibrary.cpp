/*
 * Fills a table of libsystemd's D-Bus functions at the first request and gives the same table to
 * later callers.
 */
#include "platform/services/SdBusLibrary.h"

#include "platform/services/SharedLibraries.h"

namespace {

// libsystemd's library name, by the major version of its interface.
constexpr const char* kSdBusLibrary = "libsystemd.so.0";

bool lookUpAll(SdBusLibrary* bus) {
  bool found = true;
// The && skips the remaining lookups once one name is missing.
#define KESMARA_SD_BUS_LOOK_UP(name) \
  found = found && LookUpSharedLibraryEntry(kSdBusLibrary, "sd_bus_" #name, &bus->name);
  KESMARA_SD_BUS_ENTRIES(KESMARA_SD_BUS_LOOK_UP)
#undef KESMARA_SD_BUS_LOOK_UP
  return found;
}

}  // namespace

const SdBusLibrary* SdBusEntries() { return SharedLibraryEntriesOnce<SdBusLibrary, lookUpAll>(); }
