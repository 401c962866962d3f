// The factory value of every setting that has one.
//
// Written when the settings record is made, before every whole load of a
// settings file or of scripted settings, and by the dialog's factory
// command (dialog/FactoryCommand). The preset name, the spare colour, the
// show-dialog flag, the zoom, pan and render-mode words, the clicked point
// and the per-run cloud words are left as they are.
#pragma once

#include "core/Globals.h"

// The preset name the factory command gives.
inline constexpr char kFactoryPresetName[] = "plain settings.q1q";

// Writes the factory values into the live settings.
void GrabDefaultSettings(Globals* globals);
