/*
 * Binds libgd's functions by name at run time, so that GIF code calls them through a table of
 * pointers.
 */
#include "clouds/GifLibrary.h"

#include "platform/services/SharedLibraries.h"

namespace {

// libgd's library name, by the major version of its interface.
constexpr const char* kGd = "libgd.so.3";

// The chain stops at the first name that cannot be found, so after false the table may be only
// partly filled.
bool lookUpAll(GifLibrary* gd) {
  return LookUpSharedLibraryEntry(kGd, "gdSetErrorMethod", &gd->setErrorMethod) &&
         LookUpSharedLibraryEntry(kGd, "gdImageCreateFromGifPtr", &gd->createFromGifPtr) &&
         LookUpSharedLibraryEntry(kGd, "gdImageDestroy", &gd->destroy) &&
         LookUpSharedLibraryEntry(kGd, "gdImageGetPixel", &gd->getPixel) &&
         LookUpSharedLibraryEntry(kGd, "gdImageSetPixel", &gd->setPixel) &&
         LookUpSharedLibraryEntry(kGd, "gdImageBoundsSafe", &gd->boundsSafe);
}

}  // namespace

const GifLibrary* GifDecoder() { return SharedLibraryEntriesOnce<GifLibrary, lookUpAll>(); }
