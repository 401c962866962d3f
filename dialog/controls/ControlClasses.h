// The dialog's custom view classes (ball, angle dial, drag button, colour
// swatch, preview, pyramid view, memory well) registered together while a
// dialog window made from the nib is up: registered before the nib makes
// the window, unregistered after the window is gone.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

struct ControlClasses {
  HIObjectClassRef ball, angle, dragButton, swatch, preview, pyramid, memoryWell;
};

// Registers every class; a class that fails stays null and its views are
// made as plain views. Answers the first failure.
OSStatus RegisterControlClasses(ControlClasses* classes);
// Unregisters what was registered and clears the record.
void UnregisterControlClasses(ControlClasses* classes);
