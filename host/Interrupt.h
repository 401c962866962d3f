// Ctrl-C, SIGTERM and SIGHUP (a logout, a window manager's kill, a closed
// terminal or a dropped remote session) as the user's cancel.
//
// InstallInterruptHandler, the first thing the program does, makes the
// process's one handler of the three signals: it sets a flag instead of
// ending the process, so the plug-in's abort poll and the reads of inputs
// see it and wind down cleanly, and asks the toolkit to quit
// (ToolboxQuitSignalled), so a dialog on the screen, or one that comes
// after the signal, ends as its Cancel ends it, whatever the display does.
#pragma once

void InstallInterruptHandler();
bool InterruptRequested();
