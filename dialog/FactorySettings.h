// The factory value of every setting that has one.
//
// Written when the settings record is made, before every whole load of a
// settings file or of scripted settings, and by the factory command. The
// preset name, the spare colour, the show-dialog flag, the zoom, pan and
// render-mode words, the clicked point and the per-run cloud words are left
// as they are.
#pragma once

#include "core/Globals.h"

// The preset name the factory command gives.
inline constexpr char kFactoryPresetName[] = "plain settings.q1q";

// Writes the factory values into the live settings.
void GrabDefaultSettings(Globals* globals);

// The factory command (item 27; other items do nothing): the factory
// values, the preset name "plain settings.q1q", settings into the controls,
// and a refresh.
void Factory(Globals* globals, WindowRef window, int16 item, bool* refresh);
