// Ctrl-C as the user's cancel.
//
// InstallInterruptHandler makes SIGINT set a flag instead of ending the
// process, so the plug-in's abort poll can see it and wind down cleanly.
#pragma once

void InstallInterruptHandler();
bool InterruptRequested();
