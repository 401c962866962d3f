#include "dialog/controls/ControlClasses.h"

#include "dialog/controls/AngleControl.h"
#include "dialog/controls/BallControl.h"
#include "dialog/controls/ColorSwatch.h"
#include "dialog/controls/DragButton.h"
#include "platform/toolbox/HIObjectClasses.h"

OSStatus RegisterControlClasses(ControlClasses* classes) {
  *classes = ControlClasses{};
  OSStatus first = noErr;
  for (OSStatus status : {HIBallControlRegisterType(&classes->ball), HIAngleControlRegisterType(&classes->angle),
                          HIDragButtonRegisterType(&classes->dragButton), HIColorSwatchRegisterType(&classes->swatch)})
    if (first == noErr) first = status;
  return first;
}

void UnregisterControlClasses(ControlClasses* classes) {
  for (HIObjectClassRef c : {classes->ball, classes->angle, classes->dragButton, classes->swatch})
    if (c) HIObjectUnregisterClass(c);
  *classes = ControlClasses{};
}
