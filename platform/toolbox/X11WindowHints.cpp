#include "platform/toolbox/X11WindowHints.h"

#include <SDL2/SDL_syswm.h>

#include "platform/toolbox/SdlLibrary.h"
#include "platform/toolbox/X11Library.h"

namespace {

// Sets (or adds to) an atom-list property of the window.
void setAtom(const X11Library& x, Display* display, Window window, const char* property, const char* value,
             int mode) {
  Atom name = x.InternAtom(display, property, False), atom = x.InternAtom(display, value, False);
  x.ChangeProperty(display, window, name, XA_ATOM, 32, mode, reinterpret_cast<const unsigned char*>(&atom), 1);
}

}  // namespace

void MarkScreenWindowAsModalDialog(SDL_Window* window) {
  const X11Library* x = X11Entries();
  const SdlLibrary* sdl = SdlEntries();
  if (!x || !sdl || !window) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl->GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  Window xwindow = info.info.x11.window;
  setAtom(*x, display, xwindow, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG", PropModeReplace);
  setAtom(*x, display, xwindow, "_NET_WM_STATE", "_NET_WM_STATE_MODAL", PropModeAppend);
  x->Flush(display);
}
