// Ctrl-C and SIGTERM (a logout, a window manager's kill) as the user's
// cancel.
//
// InstallInterruptHandler makes SIGINT and SIGTERM set a flag instead of
// ending the process, so the plug-in's abort poll can see it and wind down
// cleanly (a dialog on the screen ends as its Cancel ends it).
#pragma once

void InstallInterruptHandler();
bool InterruptRequested();
