/*
 * Fills a table of SDL function pointers by name; the first failed lookup skips the rest, and
 * lookUpAll then reports failure for the whole table.
 */
#include "platform/toolbox/SdlLibrary.h"

#include "platform/services/SharedLibraries.h"

namespace {

bool lookUpAll(SdlLibrary* sdl) {
  bool found = true;
#define KESMARA_SDL_LOOK_UP(name) found = found && LookUpSharedLibraryEntry(kSdlLibraryName, "SDL_" #name, &sdl->name);
  KESMARA_SDL_ENTRIES(KESMARA_SDL_LOOK_UP)
#undef KESMARA_SDL_LOOK_UP
  return found;
}

}  // namespace

const SdlLibrary* SdlEntries() { return SharedLibraryEntriesOnce<SdlLibrary, lookUpAll>(); }
