/*
 * Draws a bevel button with a colour well and moves its colour in and out by picker, by drag and
 * by control data. Track hands TrackWell the drag to run, and ControlHit answers a click with the
 * picker. An incoming drag passes through DragEnter and then DragLeave or DragReceive, which all
 * ask GetColorFromDrag; one record shared by the swatches spares them reading the flavours again.
 * That record is keyed by the drag reference alone, so leaving and dropping both have to end in
 * ForgetColorDrag.
 */
#include "dialog/controls/ColorSwatch.h"

#include "platform/quickdraw/QDOffscreen.h"
#include "platform/toolbox/ColorPicker.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Theme.h"

namespace {

// A Pascal string: the first byte is the length, 15 for the text that follows. The literal is
// split because the C of "Choose" is a hex digit and would otherwise be taken into the \x escape.
constexpr unsigned char kPickerPrompt[] = "\x0f" "Choose a color.";
constexpr int16 kDragImageSide = 10;

// The memory of the drag last asked about, shared by every swatch.
struct ColorDragMemory {
  DragRef drag = nullptr;
  RGBColor color{0, 0, 0};
  bool response = false;
};
ColorDragMemory memory;

// Reads the first 'colr' flavour of exactly 6 bytes from the drag.
bool readColorFlavor(DragRef drag, RGBColor* outColor) {
  // Drag items and flavours are both numbered from 1, hence the loops that start at 1 and include
  // the count.
  UInt16 items = 0;
  if (CountDragItems(drag, &items) != noErr) return false;
  for (UInt16 i = 1; i <= items; ++i) {
    DragItemRef item = 0;
    UInt16 flavors = 0;
    if (GetDragItemReferenceNumber(drag, i, &item) != noErr || CountDragItemFlavors(drag, item, &flavors) != noErr)
      return false;
    for (UInt16 f = 1; f <= flavors; ++f) {
      FlavorType type = 0;
      if (GetFlavorType(drag, item, f, &type) != noErr) return false;
      if (type != kColorFlavor) continue;
      Size size = 0;
      if (GetFlavorDataSize(drag, item, type, &size) != noErr) return false;
      // A 'colr' of another size is passed over and the search goes on, while a failing Drag
      // Manager call ends the whole search. The size is checked again after the read, since
      // GetFlavorData reports there how much it delivered.
      if (size != Size(sizeof(RGBColor))) continue;
      if (GetFlavorData(drag, item, type, outColor, &size, 0) != noErr || size != Size(sizeof(RGBColor))) return false;
      return true;
    }
  }
  return false;
}

}  // namespace

Boolean GetColorFromDrag(DragRef drag, RGBColor* outColor) {
  // A null drag matches the empty record and is answered false without any call to the Drag
  // Manager.
  if (drag == memory.drag) {
    if (memory.response) *outColor = memory.color;
    return memory.response;
  }
  // The new drag is recorded with a false answer before it is read. The old colour that stays in
  // the record does no harm, because it is handed out only when response is true.
  memory = ColorDragMemory{drag, memory.color, false};
  // Read into a local, so that a read that fails part way changes neither the remembered colour
  // nor the caller's.
  RGBColor color{};
  memory.response = readColorFlavor(drag, &color);
  if (memory.response) *outColor = memory.color = color;
  return memory.response;
}

void ForgetColorDrag() { memory = ColorDragMemory{}; }

ColorSwatch::ColorSwatch(HIViewRef control) : TColorHoldingView(control) {}

ControlKind ColorSwatch::GetKind() { return ControlKind{FourCC("cSwh"), FourCC("cSwh")}; }

// Draws through the current port: the bevel, the colour in the well, and
// the ring of an accepted drag over it.
void ColorSwatch::Draw(RgnHandle, CGContextRef) {
  ThemeButtonDrawInfo info{IsActive() ? kThemeStateActive : kThemeStateInactive,
                           GetControlHilite(GetViewRef()) == kControlFamilyPart ? kThemeButtonOn : kThemeButtonOff,
                           fFocusPart == kControlFamilyPart ? kThemeAdornmentFocus : kThemeAdornmentNone};
  RgnHandle region = NewRgn();
  GetRegion(kControlFamilyPart, region);
  Rect rect{};
  GetRegionBounds(region, &rect);
  DrawThemeButton(&rect, kThemeSmallBevelButton, &info, nullptr, nullptr, nullptr, 0);
  GetRegion(kControlFamilyWellPart, region);
  // Painting uses the port's foreground colour, so it has to be set before PaintRgn. The region
  // handle is reused here for the well, while rect still holds the bounds of the whole button for
  // the ring below.
  RGBForeColor(&fColor);
  PaintRgn(region);
  if (fDragHighlight) {
    // The ring lies 2 pixels inside the button on each side: a button of 0, 0, 20, 20 gets a ring
    // of 2, 2, 18, 18.
    Rect ring{int16(rect.top + 2), int16(rect.left + 2), int16(rect.bottom - 2), int16(rect.right - 2)};
    DrawThemeFocusRect(&ring, true);
  }
  DisposeRgn(region);
}

OSStatus ColorSwatch::Track(TCarbonEvent& event, ControlPartCode* outPart) {
  return TrackWell(event, outPart, [&] { PerformColorDrag(event.GetEventRef()); });
}

OSStatus ColorSwatch::ControlHit(ControlPartCode, UInt32) {
  // fColor is both the colour the picker starts with and the place for its answer. A cancelled
  // picker returns false, and then nothing is redrawn and no command is sent.
  if (!GetColor(Point{-1, -1}, kPickerPrompt, &fColor, &fColor)) return noErr;
  OSStatus status = Invalidate();
  SendColorChangedCommandEvent(*this);
  return status;
}

// The swatch keeps nothing in control properties.
OSStatus ColorSwatch::qemdestruct() { return noErr; }

bool ColorSwatch::DragEnter(DragRef drag) {
  RGBColor scratch{};
  // Only the yes or no matters here, so the colour goes to a scratch variable and fColor waits for
  // the drop.
  fDragHighlight = GetColorFromDrag(drag, &scratch);
  if (fDragHighlight) {
    Boolean accept = true;
    // The acceptance is written into the event being handled, so this must run while the
    // drag-enter event is still the current one.
    SetEventParameter(GetCurrentEvent(), kEventParamControlWouldAcceptDrop, typeBoolean, sizeof accept, &accept);
    Invalidate();
  }
  return fDragHighlight;
}

bool ColorSwatch::DragLeave(DragRef drag) {
  if (fDragHighlight) {
    Invalidate();
    fDragHighlight = false;
  }
  RGBColor scratch{};
  bool usable = GetColorFromDrag(drag, &scratch);
  ForgetColorDrag();
  return usable;
}

OSStatus ColorSwatch::DragReceive(DragRef drag) {
  // fColor can be passed directly because GetColorFromDrag writes it only for a usable drag; a
  // refused drop leaves the swatch's colour unchanged.
  bool usable = GetColorFromDrag(drag, &fColor);
  ForgetColorDrag();
  if (!usable) return dragNotAcceptedErr;
  Invalidate();
  SendColorChangedCommandEvent(*this);
  return noErr;
}

namespace {

// The 10 x 10 picture of the colour with a black frame, set as the drag's
// image centred under the mouse.
OSErr setColorDragImage(DragRef drag, const RGBColor& color, Point mouse) {
  Rect frame{0, 0, kDragImageSide, kDragImageSide};
  GWorldPtr world = nullptr;
  // A failure here returns before the current port has been switched, so there is nothing to
  // restore.
  if (OSErr error = NewGWorld(&world, 32, &frame, nullptr, nullptr, 0); error != noErr) return error;
  CGrafPtr previous = nullptr;
  GDHandle device = nullptr;
  // QuickDraw draws into the current port, so the caller's port and device are saved here and put
  // back as soon as the picture is drawn.
  GetGWorld(&previous, &device);
  SetGWorld(world, nullptr);
  RGBForeColor(&color);
  PaintRect(&frame);
  ForeColor(blackColor);
  FrameRect(&frame);
  SetGWorld(previous, device);
  // Half the side is taken off the mouse position to get the top left corner: a press at v 100, h
  // 200 puts the image at 95, 195.
  Point offset{int16(mouse.v - kDragImageSide / 2), int16(mouse.h - kDragImageSide / 2)};
  OSErr error = SetDragImage(drag, GetGWorldPixMap(world), nullptr, offset, kDragOpaqueTranslucency);
  DisposeGWorld(world);
  return error;
}

}  // namespace

void ColorSwatch::PerformColorDrag(EventRef event) {
  EventRecord record{};
  if (!ConvertEventRefToEventRecord(event, &record)) return;
  DragRef drag = nullptr;
  if (NewDrag(&drag) != noErr) return;
  // The drag is tracked only if it has both its data and its image. If either step fails tracking
  // is skipped, but control still reaches DisposeDrag.
  if (AddDragItemFlavor(drag, kColorDragItem, kColorFlavor, &fColor, sizeof fColor, 0) == noErr &&
      setColorDragImage(drag, fColor, record.where) == noErr) {
    RgnHandle region = NewRgn();
    TrackDrag(drag, &record, region);
    DisposeRgn(region);
  }
  DisposeDrag(drag);
}

OSErr HIColorSwatchGetColor(ControlRef control, RGBColor* outColor) {
  return OSErr(GetControlData(control, kControlNoPart, kSwatchColorTag, sizeof *outColor, outColor, nullptr));
}

OSErr HIColorSwatchSetColor(ControlRef control, RGBColor color) {
  return OSErr(SetControlData(control, kControlNoPart, kSwatchColorTag, sizeof color, &color));
}

OSStatus HIColorSwatchRegisterType(HIObjectClassRef* outClass) {
  return TObject::RegisterSubclass(CFSTR("com.mordavine.colorswatch"), CFSTR("com.apple.hiview"),
                                   ColorSwatch::Construct, outClass);
}
