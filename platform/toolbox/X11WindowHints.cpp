#include "platform/toolbox/X11WindowHints.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include "platform/services/SharedLibraries.h"
#include "platform/toolbox/SdlLibrary.h"

namespace {

constexpr const char kX11Library[] = "libX11.so.6";

struct X11Entries {
  decltype(&XInternAtom) internAtom;
  decltype(&XChangeProperty) changeProperty;
  decltype(&XFlush) flush;
  decltype(&SDL_GetWindowWMInfo) windowInfo;
};

bool lookUpAll(X11Entries* x) {
  return LookUpSharedLibraryEntry(kX11Library, "XInternAtom", &x->internAtom) &&
         LookUpSharedLibraryEntry(kX11Library, "XChangeProperty", &x->changeProperty) &&
         LookUpSharedLibraryEntry(kX11Library, "XFlush", &x->flush) &&
         LookUpSharedLibraryEntry(kSdlLibrary, "SDL_GetWindowWMInfo", &x->windowInfo);
}

// Sets (or adds to) an atom-list property of the window.
void setAtom(const X11Entries& x, Display* display, Window window, const char* property, const char* value,
             int mode) {
  Atom name = x.internAtom(display, property, False), atom = x.internAtom(display, value, False);
  x.changeProperty(display, window, name, XA_ATOM, 32, mode, reinterpret_cast<const unsigned char*>(&atom), 1);
}

}  // namespace

void MarkScreenWindowAsModalDialog(SDL_Window* window) {
  const X11Entries* x = SharedLibraryEntriesOnce<X11Entries, lookUpAll>();
  if (!x || !window) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!x->windowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  Window xwindow = info.info.x11.window;
  setAtom(*x, display, xwindow, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG", PropModeReplace);
  setAtom(*x, display, xwindow, "_NET_WM_STATE", "_NET_WM_STATE_MODAL", PropModeAppend);
  x->flush(display);
}
