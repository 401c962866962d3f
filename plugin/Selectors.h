// The steps of the host's selectors and the settings record they share.
//
// Every step works on the Globals of the current call and reports through
// Globals.result; once the result is non-zero no further work is done.
// The continue step lives with the render driving.
#pragma once

#include "core/Globals.h"

// Makes the settings record (zero-filled, then the factory values) when the
// host holds none; -108 when it cannot be made.
void ValidateParameters(Globals* globals);

void DoParameters(Globals* globals);
void DoPrepare(Globals* globals);
void DoStart(Globals* globals);
void DoFinish(Globals* globals);

// The about box; with a parent window it would open as a sheet. Gives the
// about reply's result.
int DoAbout(WindowRef parent);

// True for the documents the renderer can write: grey or RGB at 8 bits,
// 16 bits or 32-bit float.
bool ImageModeIsSupported(int16 imageMode);

// The refusal of a document the plug-in cannot handle, by its image mode:
// "Can't handle multichannel images" for a multichannel document, the
// like naming the mode for bitmap, indexed-colour, CMYK, HSL, HSB,
// duotone and Lab documents; and the alert that shows it.
const char* RefusalMessage(int16 imageMode);
void ShowRefusalMessage3(int16 imageMode);
