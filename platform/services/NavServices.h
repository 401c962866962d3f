// Navigation Services stand-in: the open, save and choose-folder sheets.
//
// No file dialogs exist on this system yet, so they are reported as not
// available and callers fall back to their defaults.
#pragma once

bool NavServicesAvailable();
