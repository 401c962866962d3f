/*
 * Runs a modal window in which the user sets a colour by hue, saturation and value. The sliders
 * hold the working state: a moved slider writes its number into its field, a typed number moves
 * its slider, and both paths end in showSliderColor, which turns the slider values into RGB and
 * stores them as a property of the well. GetColor builds the window, feeds it input until a
 * command or a scripted answer ends the loop, and reads that property back before disposing of the
 * window.
 */
#include "platform/toolbox/ColorPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/toolbox/CGContext.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/ToolboxObjects.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/InputDispatch.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Windows.h"

namespace {

// Items of the picker window: a slider and its field for each of hue,
// saturation and value, and the well showing the colours.
constexpr int kHueSlider = 1, kSaturationSlider = 3, kValueSlider = 5, kWell = 7, kPrompt = 8;
// Same order as the values array in makePickerWindow, which is matched to it by index. Each
// slider's field has the number one above it.
constexpr int kSliders[3] = {kHueSlider, kSaturationSlider, kValueSlider};
constexpr OSType kColorProperty = FourCC("colr");
constexpr OSType kPickerCreator = FourCC("Kpck");
constexpr OSType kOriginalProperty = FourCC("orig");

// The numbers here must agree with the item constants, and the view's class name with the one
// makePickerWindow registers.
const char kPickerNib[] = R"({"windows": {"picker": {
  "class": 4, "title": "Colors", "size": [360, 212], "default": "ok", "cancel": "cancel",
  "controls": [
    {"kind": "static", "id": 8, "frame": [16, 12, 328, 16], "text": ""},
    {"kind": "view", "id": 7, "class": "com.kesmara.pickerwell", "frame": [16, 40, 72, 108]},
    {"kind": "static", "frame": [100, 44, 70, 16], "text": "Hue"},
    {"kind": "slider", "id": 1, "frame": [170, 40, 120, 22], "min": 0, "max": 360, "command": 1},
    {"kind": "edit", "id": 2, "frame": [300, 40, 44, 22], "command": 2},
    {"kind": "static", "frame": [100, 80, 70, 16], "text": "Saturation"},
    {"kind": "slider", "id": 3, "frame": [170, 76, 120, 22], "min": 0, "max": 100, "command": 3},
    {"kind": "edit", "id": 4, "frame": [300, 76, 44, 22], "command": 4},
    {"kind": "static", "frame": [100, 116, 70, 16], "text": "Value"},
    {"kind": "slider", "id": 5, "frame": [170, 112, 120, 22], "min": 0, "max": 100, "command": 5},
    {"kind": "edit", "id": 6, "frame": [300, 112, 44, 22], "command": 6},
    {"kind": "push", "name": "cancel", "title": "Cancel", "frame": [176, 172, 80, 24], "command": "not!"},
    {"kind": "push", "name": "ok", "title": "OK", "frame": [264, 172, 80, 24], "command": "ok  "}
  ]}}})";

struct Hsv {
  double hue, saturation, value;  // 0..360, 0..1, 0..1
};

// Greys, black included, have no hue and get 0. The + 6 inside fmod keeps reds that lean to blue
// positive: r 1, g 0, b 0.5 gives -0.5 + 6 = 5.5, so hue 330.
Hsv hsvOf(const RGBColor& c) {
  double r = c.red / 65535.0, g = c.green / 65535.0, b = c.blue / 65535.0;
  double high = std::max({r, g, b}), low = std::min({r, g, b}), span = high - low;
  double hue = span == 0 ? 0 : high == r ? 60 * std::fmod((g - b) / span + 6, 6) : high == g ? 60 * ((b - r) / span + 2)
                                                                                             : 60 * ((r - g) / span + 4);
  return Hsv{hue, high == 0 ? 0 : span / high, high};
}

// Each column of the table is one 60-degree sector of the hue circle. Hue 330 at full saturation
// and value gives h 5.5, c 1, x 0.5, m 0 and sector 5, so red 65535, green 0, blue 32768. Hue 360
// wraps to 0, so both ends of the slider give the same colour.
RGBColor rgbOf(const Hsv& hsv) {
  double h = std::fmod(hsv.hue, 360) / 60, c = hsv.value * hsv.saturation;
  double x = c * (1 - std::fabs(std::fmod(h, 2) - 1)), m = hsv.value - c;
  double rgb[3][6] = {{c, x, 0, 0, x, c}, {x, c, c, x, 0, 0}, {0, 0, x, c, c, x}};
  int sector = std::clamp(int(h), 0, 5);
  auto channel = [&](int i) { return UInt16(std::lround(std::clamp(rgb[i][sector] + m, 0.0, 1.0) * 65535)); };
  return RGBColor{channel(0), channel(1), channel(2)};
}

ControlRef pickerItem(WindowRef window, int item) {
  ControlID id{FourCC("MVPP"), item};
  ControlRef control = nullptr;
  GetControlByID(window, &id, &control);
  return control;
}

// Setting the text this way sends no typing event, so it does not come back through pickerTyping.
void setFieldNumber(ControlRef field, SInt32 number) {
  std::string text = std::to_string(number);
  SetControlData(field, kControlNoPart, kControlEditTextTextTag, text.size(), text.data());
  HIViewSetNeedsDisplay(field, true);
}

// The colour the sliders give, shown in the well.
void showSliderColor(WindowRef window) {
  Hsv hsv{double(GetControl32BitValue(pickerItem(window, kHueSlider))),
          GetControl32BitValue(pickerItem(window, kSaturationSlider)) / 100.0,
          GetControl32BitValue(pickerItem(window, kValueSlider)) / 100.0};
  RGBColor color = rgbOf(hsv);
  // Stored as a whole RGBColor because wellEvent and GetColor read it with that same size; a
  // buffer of another size would get nothing.
  SetControlProperty(pickerItem(window, kWell), kPickerCreator, kColorProperty, sizeof color, &color);
  HIViewSetNeedsDisplay(pickerItem(window, kWell), true);
}

// Also called directly by makePickerWindow to fill the fields and the well at the start.
void sliderMoved(ControlRef slider, ControlPartCode) {
  WindowRef window = GetControlOwner(slider);
  ControlID id{};
  GetControlID(slider, &id);
  setFieldNumber(pickerItem(window, id.id + 1), GetControl32BitValue(slider));
  showSliderColor(window);
}

// A number typed in a field moves its slider (held within its range).
void fieldEdited(ControlRef field) {
  ControlID id{};
  GetControlID(field, &id);
  // One byte of the zeroed buffer is held back, so strtol finds a terminator even when the text is
  // cut to 31 bytes.
  char text[32] = {};
  size_t size = 0;
  if (GetControlData(field, kControlNoPart, kControlEditTextTextTag, sizeof text - 1, text, &size) != noErr) return;
  ControlRef slider = pickerItem(GetControlOwner(field), id.id - 1);
  // Text without a leading number, an empty field included, counts as 0. A hue of 500 stops at the
  // slider's maximum, 360, while the field keeps what was typed.
  SetControl32BitValue(slider, SInt32(std::strtol(text, nullptr, 10)));
  showSliderColor(GetControlOwner(field));
}

struct PickerRun {
  bool done = false, confirmed = false;
};

// Only OK and Cancel end the run; other commands are left unhandled. The window stays up until the
// loop in GetColor sees done.
OSStatus pickerCommand(EventHandlerCallRef, EventRef event, void* userData) {
  auto* run = static_cast<PickerRun*>(userData);
  UInt32 command = CommandIDOfEvent(event);
  if (command == kHICommandOK || command == kHICommandCancel) {
    run->done = true;
    run->confirmed = command == kHICommandOK;
    return noErr;
  }
  return eventNotHandledErr;
}

// After the field took the key, its number moves the slider.
OSStatus pickerTyping(EventHandlerCallRef callRef, EventRef event, void* field) {
  // The rest of the handler chain runs first because fieldEdited reads the field's text, which
  // would otherwise still lack this key.
  OSStatus status = CallNextEventHandler(callRef, event);
  fieldEdited(static_cast<ControlRef>(field));
  return status;
}

// The well: the colour it started from on the left, the new one on the right.
OSStatus wellEvent(EventHandlerCallRef, EventRef event, void* view) {
  if (KeepViewAsItsInstance(event)) return noErr;
  CGContextRef context = DrawEventContext(event);
  if (!context) return eventNotHandledErr;
  HIRect bounds{};
  HIViewGetBounds(static_cast<ControlRef>(view), &bounds);
  CGFloat half = std::floor(bounds.size.width / 2);
  for (auto [tag, x] : {std::pair{kOriginalProperty, CGFloat(0)}, std::pair{kColorProperty, half}}) {
    // Starts as black, which is what gets painted if the property cannot be read.
    RGBColor c{};
    GetControlProperty(static_cast<ControlRef>(view), kPickerCreator, tag, sizeof c, nullptr, &c);
    CGContextSetRGBFillColor(context, c.red / 65535.0f, c.green / 65535.0f, c.blue / 65535.0f, 1);
    CGContextFillRect(context, CGRect{{x, 0}, {half, bounds.size.height}});
  }
  CGContextSetGrayStrokeColor(context, 0.3f, 1);
  // The half-unit inset centres the one-unit line within the outermost pixels instead of across
  // the edge. For a well 72 wide, half is 36 and the frame runs from 0.5 to 71.5.
  CGContextStrokeRectWithWidth(context, CGRect{{0.5f, 0.5f}, {half * 2 - 1, bounds.size.height - 1}}, 1);
  return noErr;
}

// The picker's window with its well's class, which lives as long as the
// window.
WindowRef makePickerWindow(const unsigned char* prompt, const RGBColor& start, HIObjectClassRef* wellClass) {
  static const EventTypeSpec wellEvents[] = {{kEventClassHIObject, kEventHIObjectConstruct},
                                             {kEventClassControl, kEventControlDraw}};
  // Has to come before the window is made, since the nib names this class for its well. The class
  // is handed back even when no window results, so the caller must unregister it either way.
  HIObjectRegisterSubclass(CFSTR("com.kesmara.pickerwell"), CFSTR("com.apple.hiview"), 0, wellEvent, 2, wellEvents,
                           nullptr, wellClass);
  IBNibRef nib = nullptr;
  WindowRef window = nullptr;
  if (CreateNibReferenceFromText(kPickerNib, &nib) == noErr) {
    CreateWindowFromNib(nib, CFSTR("picker"), &window);
    DisposeNibReference(nib);
  }
  if (!window) return nullptr;
  // The first byte is the length and the text follows it; a null prompt shows as empty text.
  std::string text = prompt ? std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]) : "";
  SetControlData(pickerItem(window, kPrompt), kControlNoPart, kControlStaticTextTextTag, text.size(), text.data());
  SetControlProperty(pickerItem(window, kWell), kPickerCreator, kOriginalProperty, sizeof start, &start);
  Hsv hsv = hsvOf(start);
  // A hue such as 359.7 rounds to 360, which the remainder brings back to 0.
  SInt32 values[3] = {SInt32(std::lround(hsv.hue)) % 360, SInt32(std::lround(hsv.saturation * 100)),
                      SInt32(std::lround(hsv.value * 100))};
  for (int i = 0; i < 3; ++i) {
    ControlRef slider = pickerItem(window, kSliders[i]);
    SetControl32BitValue(slider, values[i]);
    SetControlAction(slider, sliderMoved);
    // The first two passes show a colour mixed with sliders not yet set; after the third the well
    // holds the full starting colour.
    sliderMoved(slider, kControlIndicatorPart);
  }
  return window;
}

}  // namespace

Boolean GetColor(Point, const unsigned char* prompt, const RGBColor* inColor, RGBColor* outColor) {
  if (!inColor || !outColor) return false;
  // Copied at once, and outColor is written only at the very end, so both pointers may name the
  // same record.
  RGBColor start = *inColor;
  HIObjectClassRef wellClass = nullptr;
  WindowRef window = makePickerWindow(prompt, start, &wellClass);
  // The class goes once its well is gone, which may wait for the dispatch
  // under way to end.
  auto forgetClass = [wellClass] {
    if (wellClass) HIObjectUnregisterClass(wellClass);
  };
  if (!window) {
    forgetClass();
    return false;
  }
  // The command handler keeps the address of this local, so the window must be disposed of before
  // the function returns.
  PickerRun run;
  EventTypeSpec command{kEventClassCommand, kEventCommandProcess}, typing{kEventClassTextInput,
                                                                          kEventTextInputUnicodeForKeyEvent};
  InstallEventHandler(GetWindowEventTarget(window), pickerCommand, 1, &command, &run, nullptr);
  for (int slider : kSliders) {
    ControlRef field = pickerItem(window, slider + 1);
    InstallEventHandler(GetControlEventTarget(field), pickerTyping, 1, &typing, field, nullptr);
  }
  ShowWindow(window);
  SelectWindow(window);
  BeginAppModalStateForWindow(window);
  RGBColor chosen = start;
  while (!run.done) {
    RawInput input;
    // The end of the input and a scripted cancel both leave confirmed false, so outColor stays
    // untouched.
    if (!TakeInput(-1, false, &input) || input.kind == RawInput::Kind::colorCancelled) break;
    if (input.kind == RawInput::Kind::colorChosen) {
      // done stays false here, so the scripted colour is not replaced below by the one in the
      // well.
      run.confirmed = true;
      chosen = input.color;
      break;
    }
    DispatchInput(input);
  }
  if (run.done && run.confirmed)
    GetControlProperty(pickerItem(window, kWell), kPickerCreator, kColorProperty, sizeof chosen, nullptr, &chosen);
  EndAppModalStateForWindow(window);
  DisposeWindow(window);
  DeferWhileDispatching(forgetClass);
  if (run.confirmed) *outColor = chosen;
  return run.confirmed;
}
