/*
 * Finds the X11 window behind a toolkit window and writes its number as text, such as x11:2c00007,
 * or gives an empty string when there is none.
 */
#include "platform/toolbox/DesktopWindowHandle.h"

#include <SDL2/SDL_syswm.h>

#include <cstdio>

#include "platform/toolbox/SdlBackend.h"
#include "platform/toolbox/SdlLibrary.h"

unsigned long DesktopX11Window(WindowRef window) {
  SDL_Window* screen = SdlScreenWindow(window);
  const SdlLibrary* sdl = SdlEntries();
  if (!screen || !sdl) return 0;
  SDL_SysWMinfo info{};
  // SDL reads this version to learn the layout of the record, so it must be set before the call.
  SDL_VERSION(&info.version);
  if (!sdl->GetWindowWMInfo(screen, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}

std::string DesktopWindowHandle(WindowRef window) {
  unsigned long x11 = DesktopX11Window(window);
  if (!x11) return "";
  char handle[32];
  std::snprintf(handle, sizeof handle, "x11:%lx", x11);
  return handle;
}
