// The dialog's custom control classes (ball, angle dial, drag button,
// colour swatch) registered together while a dialog window made from the
// nib is up: registered before the nib makes the window, unregistered
// after the window is gone.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

struct ControlClasses {
  HIObjectClassRef ball, angle, dragButton, swatch;
};

// Registers every class; a class that fails stays null and its views are
// made as plain views. Answers the first failure.
OSStatus RegisterControlClasses(ControlClasses* classes);
// Unregisters what was registered and clears the record.
void UnregisterControlClasses(ControlClasses* classes);
