// Shading the planet one row at a time.
//
// DoSolarRect shades row Globals.shadingRow: on row 0 it first fills the
// per-render record vort (DoRowZeroSetup), then flips the row parity and
// shades every pixel of the row (DoSolarRect_deriv), handing each to the
// pixel output of the current render mode. Rows must come in order from 0
// within one render, after PrerollManipulation.
#pragma once

#include "render/ShadingState.h"

void DoSolarRect(Globals* globals);
void DoRowZeroSetup(Globals* globals, twirlies* v);
void DoSolarRect_deriv(Globals* globals, twirlies* v);
