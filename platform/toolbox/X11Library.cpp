#include "platform/toolbox/X11Library.h"

#include "platform/services/SharedLibraries.h"

namespace {

// Xlib's library name, by the major version of its interface.
constexpr const char* kX11Library = "libX11.so.6";

bool lookUpAll(X11Library* x) {
  bool found = true;
#define KESMARA_X11_LOOK_UP(name) found = found && LookUpSharedLibraryEntry(kX11Library, "X" #name, &x->name);
  KESMARA_X11_ENTRIES(KESMARA_X11_LOOK_UP)
#undef KESMARA_X11_LOOK_UP
  return found;
}

}  // namespace

const X11Library* X11Entries() { return SharedLibraryEntriesOnce<X11Library, lookUpAll>(); }
