// What an X11 window manager needs to know about a window the dialog opens
// over another: that it is a dialog (_NET_WM_WINDOW_TYPE_DIALOG) and modal
// (_NET_WM_STATE_MODAL). SDL2 marks the window transient for its parent
// (WM_TRANSIENT_FOR, SDL_SetWindowModalFor) but says neither. The
// properties are set before the window is first mapped, as window managers
// read them then; off X11 (Wayland) nothing is done. libX11 is the one SDL
// itself has loaded, looked up when a dialog first opens.
//
// Also the hiding of a window before SDL2 destroys it: SDL2 withdraws a
// mapped window and then waits for the server's word that it is unmapped
// with no bound; withdrawn here first, with a bounded wait, the window is
// no longer mapped when SDL2 looks, so it does not wait.
#pragma once

struct SDL_Window;

void MarkScreenWindowAsModalDialog(SDL_Window* window);
// Withdraws the window and waits until the server has unmapped it (a
// moment at most); off X11 nothing is done.
void WithdrawScreenWindow(SDL_Window* window);
