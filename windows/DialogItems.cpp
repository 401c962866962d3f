/*
 * Finds a window's controls by item number and reads or changes them through the toolbox. The
 * setters that take a window go through GetTarvelItem, so a null window or a missing item ends
 * them early. C strings become temporary CFStrings that are released after use. The two fetch
 * functions share one template that reads a pointer stored on a control.
 */
#include "windows/DialogItems.h"

#include <cmath>

#include "platform/toolbox/Controls.h"

namespace {

template <typename T>
OSStatus fetchPointerProperty(ControlRef control, OSType tag, T** out) {
  *out = nullptr;
  // The output is already null by now, so a caller that ignores the status still sees no pointer.
  if (!control) return paramErr;
  return GetControlProperty(control, kPropertyCreator, tag, sizeof *out, nullptr, out);
}

}  // namespace

SInt16 TruncatedControlValue(float value) {
  // NaN has to be caught first: fmax would drop it and return -32768. Otherwise 40000 gives 32767
  // and -2.7 gives -2.
  if (std::isnan(value)) return 0;
  return SInt16(std::trunc(std::fmin(std::fmax(value, -32768.0f), 32767.0f)));
}

ControlRef GetTarvelItem(WindowRef window, int16 item) {
  if (!window) return nullptr;
  ControlID id{kItemSignature, item};
  ControlRef control = nullptr;
  return GetControlByID(window, &id, &control) == noErr ? control : nullptr;
}

bool GetTarvelItemRect(WindowRef window, int16 item, Rect* bounds) {
  ControlRef control = GetTarvelItem(window, item);
  if (!control) return false;
  GetControlBounds(control, bounds);
  return true;
}

void SetControlTitleTarvelCString(ControlRef control, const char* text) {
  if (!control || !text) return;
  CFStringRef title = CFStringCreateWithCString(nullptr, text, kCFStringEncodingMacRoman);
  if (!title) return;
  SetControlTitleWithCFString(control, title);
  CFRelease(title);
}

void set_statictext_tarvel(WindowRef window, int16 item, const char* text) {
  ControlRef control = GetTarvelItem(window, item);
  if (!control || !text) return;
  CFStringRef string = CFStringCreateWithCString(nullptr, text, kCFStringEncodingMacRoman);
  if (!string) return;
  // The data is the string reference itself, hence its address and the size of a pointer.
  SetControlData(control, kControlEditTextPart, kControlStaticTextCFStringTag, sizeof string, &string);
  CFRelease(string);
}

void SetControlValue_tarvel(WindowRef window, int16 item, int16 value) {
  if (ControlRef control = GetTarvelItem(window, item)) SetControlValue(control, value);
}

void SetControlValue_tarvel_skippingActionProc(WindowRef window, int16 item, float value) {
  ControlRef control = GetTarvelItem(window, item);
  if (!control) return;
  ControlActionUPP action = GetControlAction(control);
  // The action is detached only around the change and put back afterwards, so it must be read
  // before this line.
  SetControlAction(control, nullptr);
  SetControlValue(control, TruncatedControlValue(value));
  SetControlAction(control, action);
}

OSStatus FetchGlobalsFromControl(ControlRef control, Globals** out) {
  return fetchPointerProperty(control, kGlobalsPropertyTag, out);
}

OSStatus FetchZUserdataFromControl(ControlRef control, QemZReply** out) {
  return fetchPointerProperty(control, kReplyPropertyTag, out);
}
