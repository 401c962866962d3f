// Random settings and a new random seed: the main dialog's two commands
// that draw new planets.
//
// Every draw takes the platform's QuickDraw Random (seeded at prepare), so
// a run's sequence of random planets is repeatable from that seed. Both
// commands name the preset "random settings.q1q", push the settings into
// the controls and ask for a refresh. Directions, layer, planet size, light
// from behind, single land colour, planet centre and cloud source are never
// drawn.
#pragma once

#include "core/Globals.h"

inline constexpr char kRandomPresetName[] = "random settings.q1q";

// One draw: Random >> 4, masked, plus offset, drawn again while above max.
int32 RandomDraw(int32 mask, int32 offset, int32 max);

// Draws new values for the random settings into the live settings.
void RandomizeSettings(Globals* globals);
void GetRandomName(Globals* globals);

// The commands of items 72 (random settings) and 75 (new seed); other items
// do nothing.
void RandomizeIt(Globals* globals, WindowRef window, int16 item, bool* refresh);
void RandomSeedIt(Globals* globals, WindowRef window, int16 item, bool* refresh);
