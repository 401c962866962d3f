/*
 * Sets window-manager properties on an SDL window, or withdraws it, through Xlib calls on SDL's
 * own connection. Both operations first resolve the SDL window to its X display and window, and do
 * nothing when that fails. The hints end with a flush, while withdrawing goes on asking the server
 * for the window's state.
 */
#include "platform/toolbox/X11WindowHints.h"

#include <SDL2/SDL_syswm.h>
#include <poll.h>

#include <chrono>

#include "platform/toolbox/SdlLibrary.h"
#include "platform/toolbox/X11Library.h"

namespace {

// How long the server may take to unmap a withdrawn window.
constexpr auto kUnmapWait = std::chrono::milliseconds(1000);

// Xlib's entries and the X11 display and window of an SDL window; false
// off X11 or without the libraries.
bool x11WindowOf(SDL_Window* window, const X11Library** x, Display** display, Window* xwindow) {
  const SdlLibrary* sdl = SdlEntries();
  *x = X11Entries();
  SDL_SysWMinfo info;
  // SDL reads the caller's version from this struct and fails the query when it is not filled in.
  SDL_VERSION(&info.version);
  if (!*x || !sdl || !window || !sdl->GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return true;
}

bool isMapped(const X11Library& x, Display* display, Window window) {
  XWindowAttributes attributes{};
  // A failed query counts as not mapped, so a window already gone ends the wait.
  return x.GetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped;
}

// Sets (or adds to) an atom-list property of the window.
void setAtom(const X11Library& x, Display* display, Window window, const char* property, const char* value,
             int mode) {
  Atom name = x.InternAtom(display, property, False), atom = x.InternAtom(display, value, False);
  // Xlib takes format 32 data as longs, even where a long has 64 bits, so the Atom can be passed
  // as it is.
  x.ChangeProperty(display, window, name, XA_ATOM, 32, mode, reinterpret_cast<const unsigned char*>(&atom), 1);
}

}  // namespace

void MarkScreenWindowAsModalDialog(SDL_Window* window) {
  const X11Library* x = nullptr;
  Display* display = nullptr;
  Window xwindow = 0;
  if (!x11WindowOf(window, &x, &display, &xwindow)) return;
  setAtom(*x, display, xwindow, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG", PropModeReplace);
  // Appending keeps the states already in the list.
  setAtom(*x, display, xwindow, "_NET_WM_STATE", "_NET_WM_STATE_MODAL", PropModeAppend);
  x->Flush(display);
}

void WithdrawScreenWindow(SDL_Window* window) {
  const X11Library* x = nullptr;
  Display* display = nullptr;
  Window xwindow = 0;
  if (!x11WindowOf(window, &x, &display, &xwindow)) return;
  x->WithdrawWindow(display, xwindow, x->DefaultScreen(display));
  // With a 10 ms pause between checks, this allows about 100 of them at most.
  auto deadline = std::chrono::steady_clock::now() + kUnmapWait;
  while (isMapped(*x, display, xwindow) && std::chrono::steady_clock::now() < deadline) poll(nullptr, 0, 10);
}
