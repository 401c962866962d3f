/*
 * Moves numbers between settings and dialog items, choosing the route by the item's association.
 * The _core pair looks the association up and hands it to the As pair, where both directions
 * branch alike: ball, slider pair with an edit box, or plain control value. Box text passes
 * through readBoxText and writeBoxText, which keep the length limit. For a pair with a box, the
 * box and not the slider is what gets read back.
 */
#include "dialog/ItemStash.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/SliderSettings.h"
#include "dialog/ControlAssociations.h"
#include "dialog/controls/BallControl.h"
#include "files/StringHelpers.h"
#include "platform/toolbox/Controls.h"
#include "windows/DialogItems.h"

namespace {

constexpr size_t kEditBoxBytes = 255;
constexpr double kUnstashWithoutWindow = -10;

// The edit box's text, cut at 255 characters, as a C string.
void readBoxText(WindowRef window, int16 item, char (&text)[kEditBoxBytes + 1]) {
  // Ended before the lookup, so a missing control leaves an empty string for the callers, who do
  // not check.
  text[0] = 0;
  ControlRef control = GetTarvelItem(window, item);
  size_t size = 0;
  if (!control || GetControlData(control, kControlEditTextPart, kControlEditTextTextTag, kEditBoxBytes, text, &size))
    return;
  // The reported size can exceed what was copied. A report of 300 is cut to 255, the last index of
  // the array.
  text[std::min(size, kEditBoxBytes)] = 0;
}

void writeBoxText(WindowRef window, int16 item, const char* text) {
  ControlRef control = GetTarvelItem(window, item);
  if (!control) return;
  SetControlData(control, kControlEditTextPart, kControlEditTextTextTag, std::min(std::strlen(text), kEditBoxBytes),
                 text);
  SetControl32BitValue(control, GetControl32BitValue(control) + 1);
}

bool hasEditBox(const ControlAssociations& associations) {
  // A textItem of -1 or 1 means the pair has no box. It then takes the plain control-value route
  // for both writing and reading.
  return associations.itemType == kItemTypeSliderPair && associations.textItem != -1 && associations.textItem != 1;
}

}  // namespace

int32 get_intbox_tarvel(WindowRef window, int16 item) {
  if (!window) return 0;
  char text[kEditBoxBytes + 1];
  readBoxText(window, item, text);
  deSpaceCString(text);
  return MacCStringToNum(text);
}

double get_floatbox_tarvel(WindowRef window, int16 item) {
  if (!window) return 0;
  char text[kEditBoxBytes + 1];
  readBoxText(window, item, text);
  deSpaceCString_keeping_decimal(text);
  return MacCStringToFloat(text);
}

void set_intbox_tarvel(WindowRef window, int16 item, int32 value) {
  char text[16];
  // The longest int32, "-2147483648", needs 11 characters and the terminator, so 16 bytes suffice.
  std::snprintf(text, sizeof text, "%d", value);
  writeBoxText(window, item, text);
}

void set_floatbox_tarvel(WindowRef window, int16 item, float value) {
  char text[32];
  // "%g" keeps six significant digits: 0.1234567 goes into the box as 0.123457, and that is what a
  // later unstash returns.
  std::snprintf(text, sizeof text, "%g", double(value));
  writeBoxText(window, item, text);
}

void StashValue_core(WindowRef window, int16 item, float value) {
  ControlAssociations associations{};
  NiceGetAssociations(item, &associations);
  StashValueAs(window, item, associations, value);
}

double UnStashValue_core(WindowRef window, int16 item) {
  ControlAssociations associations{};
  NiceGetAssociations(item, &associations);
  return UnStashValueAs(window, item, associations);
}

void StashValueAs(WindowRef window, int16 item, const ControlAssociations& associations, float value) {
  if (associations.itemType == kItemTypeBallDegrees) {
    if (ControlRef ball = GetTarvelItem(window, item)) HIBallControlSetDegrees(ball, value);
  } else if (hasEditBox(associations)) {
    SetControlValue_tarvel_skippingActionProc(window, associations.sliderItem, value);
    set_floatbox_tarvel(window, associations.textItem, value);
  } else {
    // The associated slider is set as well when the window has it, but UnStashValueAs reads only
    // the item itself.
    if (GetTarvelItem(window, associations.sliderItem))
      SetControlValue_tarvel(window, associations.sliderItem, TruncatedControlValue(value));
    SetControlValue_tarvel(window, item, TruncatedControlValue(value));
  }
}

double UnStashValueAs(WindowRef window, int16 item, const ControlAssociations& associations) {
  if (!window) return kUnstashWithoutWindow;
  if (associations.itemType == kItemTypeBallDegrees) {
    float degrees = 0;
    ControlRef ball = GetTarvelItem(window, item);
    return ball && HIBallControlGetDegrees(ball, &degrees) == noErr ? double(degrees) : 0.0;
  }
  if (hasEditBox(associations)) {
    double v = get_floatbox_tarvel(window, associations.textItem);
    double held = HeldToRange(v, associations.minValue, associations.maxValue);
    // With a range of 0 to 100, a typed 250 is returned as 100 and the box is rewritten. A number
    // in range leaves the box alone, so a typed "5.0" is not reformatted to "5".
    if (held != v) set_floatbox_tarvel(window, associations.textItem, float(held));
    return held;
  }
  ControlRef control = GetTarvelItem(window, item);
  return control ? double(GetControlValue(control)) : 0.0;
}
