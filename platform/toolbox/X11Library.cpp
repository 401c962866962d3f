/*
 * Fills the tables of Xlib and XShape function pointers by looking each entry up by name at run
 * time; a table counts as found only when none of its names is missing.
 */
#include "platform/toolbox/X11Library.h"

#include "platform/services/SharedLibraries.h"

namespace {

// The libraries' names, by the major version of their interfaces.
constexpr const char* kX11Library = "libX11.so.6";
constexpr const char* kXextLibrary = "libXext.so.6";

bool lookUpAll(X11Library* x) {
  bool found = true;
// For Flush this looks up "XFlush" and stores it in x->Flush; after the first missing name, &&
// skips the remaining lookups.
#define KESMARA_X11_LOOK_UP(name) found = found && LookUpSharedLibraryEntry(kX11Library, "X" #name, &x->name);
  KESMARA_X11_ENTRIES(KESMARA_X11_LOOK_UP)
#undef KESMARA_X11_LOOK_UP
  return found;
}

bool lookUpShape(X11ShapeLibrary* x) {
  return LookUpSharedLibraryEntry(kXextLibrary, "XShapeQueryExtension", &x->QueryExtension) &&
         LookUpSharedLibraryEntry(kXextLibrary, "XShapeCombineMask", &x->CombineMask);
}

}  // namespace

const X11Library* X11Entries() { return SharedLibraryEntriesOnce<X11Library, lookUpAll>(); }

const X11ShapeLibrary* X11ShapeEntries() { return SharedLibraryEntriesOnce<X11ShapeLibrary, lookUpShape>(); }
