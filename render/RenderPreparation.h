// Preparation before the rows of every render.
//
// Turns the settings into what the row shading reads: the seeded noise
// tables, sea level, the two ocean colours, hurricane and crater
// placements, the planet axis, the cloud detail and the cloud, shadow and
// atmosphere factors; grows the line buffer for the working area and marks
// its neighbour cells empty; reloads the stamp images and cached clouds and
// resets the row counters. The same settings and seed always prepare the
// same planet. A line buffer that cannot grow leaves result -128.
#pragma once

#include "core/Globals.h"

void PrerollManipulation(Globals* globals);
