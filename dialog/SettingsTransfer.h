// Settings and controls of the main dialog moved into each other.
//
// The stash moves every dialog-visible setting of the live TParameters into
// its control (direction 0), or every control back into its setting
// (direction 1), walking the association table's 37 items in their fixed
// order. The ferret copies the dialog-visible part of the live settings into
// a second TParameters record or back (the Cancel copy, the undo slots); the
// rest of either record is left alone. Ball and swatch values travel as the
// custom controls' data ('cXYZ', three doubles; 'colr', an RGBColor); a
// control that is missing or does not answer leaves its setting unchanged.
#pragma once

#include "core/Globals.h"

constexpr int kStashIntoControls = 0;
constexpr int kStashIntoSettings = 1;
constexpr int kFerretIntoCopy = 0;
constexpr int kFerretIntoLive = 1;

void DoTheStash(WindowRef window, Globals* globals, int direction);
void Settings2Controls(WindowRef window, Globals* globals);
void Controls2Settings(WindowRef window, Globals* globals);
void SynchronizeAndClampParms(WindowRef window, Globals* globals);

// Copies the dialog-visible settings between the live record and a copy.
void DoTheFerret(TParameters* copy, Globals* globals, int direction);
void Ferreting(TParameters* copy, Globals* globals);
void UnFerreting(const TParameters* copy, Globals* globals);

void GrabBallValues(Globals* globals, int16 item, WindowRef window, float* x, float* y, float* z);
void StuffBallValues(Globals* globals, int16 item, WindowRef window, float x, float y, float z);
void GrabSwatchValues(Globals* globals, int16 item, WindowRef window, RGBColor* color);
void StuffSwatchValues(Globals* globals, int16 item, WindowRef window, const RGBColor& color);

// Shows a preset name in a static text.
void RedisplayPresetName(WindowRef window, int16 item, const char* text);
