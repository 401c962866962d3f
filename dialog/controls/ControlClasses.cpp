/*
 * Registers the dialog's custom view classes in one go and later takes them back, with the
 * ControlClasses record carrying the class references from one call to the other.
 */
#include "dialog/controls/ControlClasses.h"

#include "dialog/controls/AngleControl.h"
#include "dialog/controls/BallControl.h"
#include "dialog/controls/ColorSwatch.h"
#include "dialog/controls/DragButton.h"
#include "dialog/MemoryWell.h"
#include "dialog/PreviewViews.h"
#include "platform/toolbox/HIObjectClasses.h"

OSStatus RegisterControlClasses(ControlClasses* classes) {
  *classes = ControlClasses{};
  OSStatus first = noErr;
  // The braced list is evaluated in full, left to right, before the loop body runs, so a failing
  // class does not stop those after it. The loop then only picks out the first failure.
  for (OSStatus status : {HIBallControlRegisterType(&classes->ball), HIAngleControlRegisterType(&classes->angle),
                          HIDragButtonRegisterType(&classes->dragButton), HIColorSwatchRegisterType(&classes->swatch),
                          RegisterTheExampleCustomView(&classes->preview),
                          RegisterThePyramidViewCustomView(&classes->pyramid),
                          RegisterMemorywellEventHandlerCustomView(&classes->memoryWell)})
    if (first == noErr) first = status;
  return first;
}

void UnregisterControlClasses(ControlClasses* classes) {
  // Null entries are classes that did not register and are skipped. Clearing the record afterwards
  // makes a second call do nothing.
  for (HIObjectClassRef c : {classes->ball, classes->angle, classes->dragButton, classes->swatch, classes->preview,
                             classes->pyramid, classes->memoryWell})
    if (c) HIObjectUnregisterClass(c);
  *classes = ControlClasses{};
}
