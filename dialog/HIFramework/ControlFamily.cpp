/*
 * Gives the custom controls one shared way to take focus, be clicked, hold fixed-size data and
 * start drags. The free functions carry the behaviour and get the view passed in, so several
 * overrides of TFamilyView are thin calls to them. A space key becomes a simulated click, and
 * ControlHit answers a hit by sending the control's command to its window. TrackWell comes before
 * that: it either starts a drag or declines the press. TColorHoldingView adds a stored colour and
 * switches on the drag and focus events when it is initialised.
 */
#include "dialog/HIFramework/ControlFamily.h"

#include <cmath>
#include <cstring>

#include "core/Rects.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Windows.h"
#include "platform/quickdraw/QDPorts.h"

ControlPartCode FamilyRequestedFocus(ControlPartCode current, ControlPartCode requested, Boolean focusEverything) {
  // With a single focusable part, next and previous come to the same thing.
  if (requested == kControlFocusNextPart || requested == kControlFocusPrevPart)
    return current != kControlFocusNoPart ? kControlFocusNoPart
           : focusEverything             ? kControlFamilyPart
                                         : kControlFocusNoPart;
  return requested == kControlFamilyPart ? kControlFamilyPart : kControlFocusNoPart;
}

OSStatus FamilySetFocusPart(TView& view, ControlPartCode* focusPart, ControlPartCode requested,
                            Boolean focusEverything, ControlPartCode* outPart) {
  ControlPartCode next = FamilyRequestedFocus(*focusPart, requested, focusEverything);
  if (next != *focusPart) {
    *focusPart = next;
    // The new part is already stored, so a failed redraw request leaves it current while outPart
    // stays unwritten.
    if (OSStatus status = view.Invalidate(); status != noErr) return status;
  }
  *outPart = *focusPart;
  return noErr;
}

OSStatus FamilyTextInput(TView& view, TCarbonEvent& event) {
  if (event.GetKind() != kEventTextInputUnicodeForKeyEvent) return eventNotHandledErr;
  UInt16 character = 0;
  if (event.GetParameter(kEventParamTextInputSendText, typeUnicodeText, sizeof character, &character) != noErr ||
      character != kSpaceCharCode)
    return eventNotHandledErr;
  // Going through a click, and not straight to the command, lets a control's own ControlHit
  // override serve the keyboard as well.
  HIViewSimulateClick(view.GetViewRef(), kControlFamilyPart, 0, nullptr);
  return noErr;
}

void SendColorChangedCommandEvent(TView& view) {
  EventRef event = nullptr;
  if (CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(), 0, &event) != noErr)
    return;
  HICommandExtended command{};
  if (GetControlCommandID(view.GetViewRef(), &command.commandID) == noErr &&
      SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command) == noErr)
    SendEventToEventTarget(event, GetWindowEventTarget(view.GetOwner()));
  // Reached on every path once the event exists, because this function owns the event it created.
  ReleaseEvent(event);
}

OSStatus FamilyReleaseButtonIcon(TView& view) {
  // The content is a union, so its icon is touched only when the type says it holds one; a missing
  // property is no error.
  ControlButtonContentInfo content{};
  if (GetControlProperty(view.GetViewRef(), FourCC("Mrdv"), FourCC("BUTT"), sizeof content, nullptr, &content) ==
          noErr &&
      content.contentType == kControlContentIconRef && content.u.iconRef)
    ReleaseIconRef(content.u.iconRef);
  return noErr;
}

OSStatus FamilyGetFixedData(const void* value, size_t tagSize, size_t size, size_t* outSize, void* data) {
  *outSize = tagSize;
  if (!data) return noErr;
  // The needed size is already reported by now: asking for the 6-byte colour with an 8-byte buffer
  // gives errDataSizeMismatch and 6.
  if (size != tagSize) return errDataSizeMismatch;
  std::memcpy(data, value, tagSize);
  return noErr;
}

OSStatus FamilySetFixedData(TView& view, void* value, size_t tagSize, size_t size, const void* data) {
  if (!data) return noErr;
  if (size != tagSize) return errDataSizeMismatch;
  std::memcpy(value, data, tagSize);
  return view.Invalidate();
}

TFamilyView::TFamilyView(HIViewRef control) : TView(control) {
  SetControlDragTrackingEnabled(control, true);
  ChangeAutoInvalidateFlags(kAutoInvalidateOnActivate | kAutoInvalidateOnHilite | kAutoInvalidateOnEnable, 0);
}

UInt32 TFamilyView::GetBehaviors() {
  return TView::GetBehaviors() | kControlSupportsFocus | kControlSupportsDragAndDrop;
}

// The right and bottom edges are outside: with a width of 20 from 0, x = 19.5 hits and x = 20 does
// not. The well is not told apart here; TrackWell does that.
ControlPartCode TFamilyView::HitTest(const HIPoint& where) {
  HIRect b = Bounds();
  bool inside = where.x >= b.origin.x && where.y >= b.origin.y && where.x < b.origin.x + b.size.width &&
                where.y < b.origin.y + b.size.height;
  return inside ? kControlFamilyPart : kControlNoPart;
}

Rect TFamilyView::WholeBounds() {
  HIRect b = Bounds();
  // Each edge is cut to a whole number by itself: a left of 0.5 with a width of 20 gives 0 and 20.
  return Rect{int16(b.origin.y), int16(b.origin.x), int16(b.origin.y + b.size.height),
              int16(b.origin.x + b.size.width)};
}

Rect TFamilyView::WellRect() {
  // At the minimum side of 20 the inset of 5 leaves a well from 5 to 15, 10 pixels a side.
  Rect well = WholeBounds();
  return *QemInsetRect(&well, kControlFamilyWellInset, kControlFamilyWellInset);
}

OSStatus TFamilyView::GetRegion(ControlPartCode part, RgnHandle region) {
  if (!region) return paramErr;
  Rect rect{};
  if (part == kControlStructureMetaPart || part == kControlContentMetaPart || part == kControlFamilyPart)
    rect = WholeBounds();
  else if (part == kControlFamilyWellPart)
    rect = WellRect();
  else
    return errInvalidPartCode;
  RectRgn(region, &rect);
  return noErr;
}

// Only the minimum binds; the maximum leaves any size open.
OSStatus TFamilyView::GetSizeConstraints(HISize* outMinimum, HISize* outMaximum) {
  *outMinimum = HISize{kControlFamilyMinimumSide, kControlFamilyMinimumSide};
  *outMaximum = HISize{32767, 32767};
  return noErr;
}

OSStatus TFamilyView::SetFocusPart(ControlPartCode requested, Boolean focusEverything, ControlPartCode* outPart) {
  return FamilySetFocusPart(*this, &fFocusPart, requested, focusEverything, outPart);
}

OSStatus TFamilyView::TextInput(TCarbonEvent& event) { return FamilyTextInput(*this, event); }

OSStatus TFamilyView::ControlHit(ControlPartCode, UInt32) {
  SendColorChangedCommandEvent(*this);
  return noErr;
}

OSStatus TFamilyView::qemdestruct() { return FamilyReleaseButtonIcon(*this); }

void TFamilyView::ActivateFamilyInterfaces() {
  ActivateInterface(FourCC("drag"));
  ActivateInterface(FourCC("focu"));
}

OSStatus TFamilyView::TrackWell(TCarbonEvent& event, ControlPartCode* outPart,
                                const std::function<void()>& startDrag) {
  // Taking the well from GetRegion keeps the press in step with a control that overrides WellRect.
  RgnHandle well = NewRgn();
  HIPoint where{};
  if (GetRegion(kControlFamilyWellPart, well) != noErr || event.GetParameter(kEventParamMouseLocation, &where) != noErr) {
    DisposeRgn(well);
    return eventNotHandledErr;
  }
  Rect wellRect{};
  GetRegionBounds(well, &wellRect);
  DisposeRgn(well);
  int16 h = WholePixel(where.x), v = WholePixel(where.y);
  *outPart = kControlFamilyPart;
  if (h < wellRect.left || h >= wellRect.right || v < wellRect.top || v >= wellRect.bottom) return eventNotHandledErr;
  Hilite(kControlFamilyPart);
  HIPoint global{CGFloat(h), CGFloat(v)};
  // WaitMouseMoved is given screen coordinates, and Point takes v before h, hence y first.
  HIPointConvert(&global, kHICoordSpaceView, GetViewRef(), kHICoordSpace72DPIGlobal, nullptr);
  if (!WaitMouseMoved(Point{WholePixel(global.y, true), WholePixel(global.x, true)})) return eventNotHandledErr;
  // Unhighlighted and flushed first so that the control is not shown pressed while startDrag runs.
  Hilite(kControlNoPart);
  HIWindowFlush(GetOwner());
  startDrag();
  *outPart = kControlNoPart;
  return noErr;
}

OSStatus TColorHoldingView::Initialize(TCarbonEvent& event) {
  TView::Initialize(event);
  fColor = RGBColor{0, 0, 0};
  // Without the parameter the black set above stays, and this is not answered as an error.
  event.GetParameter(FourCC("sClr"), FourCC("cRGB"), sizeof fColor, &fColor);
  ActivateFamilyInterfaces();
  return noErr;
}

OSStatus TColorHoldingView::GetData(OSType tag, ControlPartCode part, size_t size, size_t* outSize, void* data) {
  if (tag == kControlColorTag) return FamilyGetFixedData(&fColor, sizeof fColor, size, outSize, data);
  return TView::GetData(tag, part, size, outSize, data);
}

OSStatus TColorHoldingView::SetData(OSType tag, ControlPartCode, size_t size, const void* data) {
  if (tag == kControlColorTag) return FamilySetFixedData(*this, &fColor, sizeof fColor, size, data);
  // Other tags are declined here, whereas GetData passes them on to TView.
  return eventNotHandledErr;
}
