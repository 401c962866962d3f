#include "clouds/GifLibrary.h"

#include "platform/services/SharedLibraries.h"

namespace {

// libgd's library name, by the major version of its interface.
constexpr const char* kGdLibrary = "libgd.so.3";

template <typename Entry>
bool lookUp(const char* name, Entry* entry) {
  return LookUpSharedLibraryEntry(kGdLibrary, name, entry);
}

bool lookUpAll(GifLibrary* gd) {
  return lookUp("gdSetErrorMethod", &gd->setErrorMethod) && lookUp("gdImageCreateFromGifPtr", &gd->createFromGifPtr) &&
         lookUp("gdImageDestroy", &gd->destroy) && lookUp("gdImageGetPixel", &gd->getPixel) &&
         lookUp("gdImageSetPixel", &gd->setPixel) && lookUp("gdImageBoundsSafe", &gd->boundsSafe);
}

}  // namespace

const GifLibrary* GifDecoder() {
  static GifLibrary gd{};
  static const bool found = lookUpAll(&gd);
  return found ? &gd : nullptr;
}
