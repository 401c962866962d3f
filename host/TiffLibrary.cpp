/*
 * Fills a table of libtiff's functions by looking each one up by name in the shared library at run
 * time.
 */
#include "host/TiffLibrary.h"

#include "platform/services/SharedLibraries.h"

namespace {

// libtiff's library name, by the major version of its interface.
constexpr const char* kTiffLibrary = "libtiff.so.6";

bool lookUpAll(TiffLibrary* tiff) {
  bool found = true;
// After the first failed lookup, the && skips the remaining ones.
#define KESMARA_TIFF_LOOK_UP(name) found = found && LookUpSharedLibraryEntry(kTiffLibrary, "TIFF" #name, &tiff->name);
  KESMARA_TIFF_ENTRIES(KESMARA_TIFF_LOOK_UP)
#undef KESMARA_TIFF_LOOK_UP
  return found;
}

}  // namespace

const TiffLibrary* TiffEntries() { return SharedLibraryEntriesOnce<TiffLibrary, lookUpAll>(); }

std::string TiffLibraryMissing() { return std::string("cannot open the TIFF library ") + kTiffLibrary; }
