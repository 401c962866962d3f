// The memory dots: preset slots with thumbnails; and the dialog's other
// file commands, which share their command handler: save and load a preset,
// the layered document, the photo-library hand-off and the gallery page.
#pragma once

#include "core/Globals.h"

// Forgets the memory well's thumbnail without releasing it (the previous
// dialog already did).
void NullifyPICT_Memdot_Thumbnail(Globals* globals);

// The file commands of the main dialog by item: 26 saves a preset, 35 loads
// one (its settings into the controls, a refresh), 71 saves a layered
// document, 118 hands the planet to the photo library (a refresh), 150
// writes a gallery page; static text 76 shows the preset name after a save
// or a load. Other items do nothing.
void SaveAndLoad_core(Globals* globals, WindowRef window, int16 item, bool* refresh);
