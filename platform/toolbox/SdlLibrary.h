// SDL2's entries, looked up when the dialog first goes on the screen.
//
// SDL2 brings its audio, X11 and Wayland libraries along; linked into the
// platform library they were mapped and relocated by every run of every
// program (~370 page faults) although only a dialog on a display uses
// them. SdlEntries() opens the library once and looks up the entries the
// screen back end calls, by their SDL_ names; they are SDL's own.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

// SDL2's library name, by the major version of its interface.
inline constexpr char kSdlLibraryName[] = "libSDL2-2.0.so.0";

#define KESMARA_SDL_ENTRIES(X) \
  X(CreateRenderer) \
  X(CreateSystemCursor) \
  X(CreateTexture) \
  X(CreateWindow) \
  X(Delay) \
  X(EventState) \
  X(DestroyRenderer) \
  X(DestroyTexture) \
  X(DestroyWindow) \
  X(FreeCursor) \
  X(GetCurrentVideoDriver) \
  X(GetError) \
  X(GetModState) \
  X(GetWindowID) \
  X(GetWindowWMInfo) \
  X(GetDisplayUsableBounds) \
  X(GetWindowPosition) \
  X(GetWindowSize) \
  X(Init) \
  X(PollEvent) \
  X(Quit) \
  X(RaiseWindow) \
  X(RenderClear) \
  X(RenderCopy) \
  X(RenderPresent) \
  X(SetCursor) \
  X(SetHint) \
  X(SetWindowMinimumSize) \
  X(SetWindowModalFor) \
  X(SetWindowSize) \
  X(SetWindowTitle) \
  X(ShowWindow) \
  X(StartTextInput) \
  X(UpdateTexture)

struct SdlLibrary {
#define KESMARA_SDL_ENTRY(name) decltype(&SDL_##name) name;
  KESMARA_SDL_ENTRIES(KESMARA_SDL_ENTRY)
#undef KESMARA_SDL_ENTRY
};

// The entries, or null when the library cannot be opened or lacks one.
const SdlLibrary* SdlEntries();
