// The colour picker: asks the user for a colour, starting from one.
//
// A small modal window of the toolkit shows the prompt, the colour before
// and after, sliders and numeric fields for hue (0..360), saturation and
// value (0..100), OK and Cancel. A headless script answers it with a line
// "color R G B" (16-bit components, 0..65535: the colour is chosen) or
// "color cancel"; clicks and typing in the picker work as on the screen.
// The input ending while the picker is up cancels it.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// True with the chosen colour in outColor when the user confirms (the same
// colour included); false with outColor untouched when the user cancels.
// where (-1, -1) centres the picker; prompt is a length-prefixed Mac Roman
// string. inColor and outColor may be the same record.
Boolean GetColor(Point where, const unsigned char* prompt, const RGBColor* inColor, RGBColor* outColor);
