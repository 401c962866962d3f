/*
 * Opens libraries by name on demand and finds symbols in them, with one lock over the table of
 * handles.
 */
#include "platform/services/SharedLibraries.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

void* SharedLibrarySymbol(const char* library, const char* symbol) {
  static std::mutex mutex;
  static std::map<std::string, void*> opened;  // null: tried, could not be opened
  std::lock_guard<std::mutex> lock(mutex);
  auto found = opened.find(library);
  // A failed open is stored too, so it is not tried again.
  if (found == opened.end()) found = opened.emplace(library, dlopen(library, RTLD_NOW | RTLD_LOCAL)).first;
  return found->second ? dlsym(found->second, symbol) : nullptr;
}
