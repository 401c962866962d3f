#include "platform/toolbox/DesktopWindowHandle.h"

#include <SDL2/SDL_syswm.h>

#include <cstdio>

#include "platform/services/SharedLibraries.h"
#include "platform/toolbox/SdlBackend.h"
#include "platform/toolbox/SdlLibrary.h"

std::string DesktopWindowHandle(WindowRef window) {
  decltype(&SDL_GetWindowWMInfo) wmInfo = nullptr;
  SDL_Window* screen = SdlScreenWindow(window);
  if (!screen || !LookUpSharedLibraryEntry(kSdlLibraryName, "SDL_GetWindowWMInfo", &wmInfo)) return "";
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (!wmInfo(screen, &info) || info.subsystem != SDL_SYSWM_X11) return "";
  char handle[32];
  std::snprintf(handle, sizeof handle, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
  return handle;
}
