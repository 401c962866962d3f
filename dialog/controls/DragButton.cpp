/*
 * Draws a bevel button with the icon kept in its control property and passes a drag out of it to
 * one procedure shared by the buttons. SetDragButtonDragProc installs that procedure, and Track
 * looks it up only when the drag starts, so a change takes effect at the next drag.
 */
#include "dialog/controls/DragButton.h"

#include "core/Rects.h"
#include "platform/toolbox/CGContext.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Theme.h"

namespace {

constexpr CGFloat kIconSide = 32;
constexpr int16 kBevelInset = 2;  // the bevel button inside the bounds
DragButtonDragProc dragProc = nullptr;

}  // namespace

void SetDragButtonDragProc(DragButtonDragProc proc) { dragProc = proc; }

DragButton::DragButton(HIViewRef control) : TColorHoldingView(control) {}

ControlKind DragButton::GetKind() { return ControlKind{FourCC("DrBu"), FourCC("DrBu")}; }

void DragButton::Draw(RgnHandle, CGContextRef context) {
  bool active = IsActive(), pressed = GetControlHilite(GetViewRef()) == kControlFamilyPart;
  ThemeButtonDrawInfo info{active ? kThemeStateActive : kThemeStateInactive, pressed ? kThemeButtonOn : kThemeButtonOff,
                           fFocusPart == kControlFamilyPart ? kThemeAdornmentFocus : kThemeAdornmentNone};
  // Inactive is tested first, so a button that is both inactive and highlighted shows the disabled
  // icon.
  IconTransformType transform = !active ? kTransformDisabled : pressed ? kTransformSelected : kTransformNone;
  RgnHandle region = NewRgn();
  GetRegion(kControlFamilyPart, region);
  Rect rect{};
  GetRegionBounds(region, &rect);
  DisposeRgn(region);
  DrawThemeButton(QemInsetRect(&rect, kBevelInset, kBevelInset), kThemeRoundedBevelButton, &info, nullptr, nullptr, nullptr, 0);
  ControlButtonContentInfo content{};
  // The content type is checked before the union is read, as u.iconRef has meaning only for an
  // icon reference. Without a usable icon the bevel alone is drawn.
  if (GetControlProperty(GetViewRef(), FourCC("Mrdv"), FourCC("BUTT"), sizeof content, nullptr, &content) != noErr ||
      content.contentType != kControlContentIconRef || !content.u.iconRef)
    return;
  HIRect b = Bounds();
  // Turns the y axis over for the icon: with a height of 40, y becomes 40 - y, so 0 and 40 change
  // places. The square is centred in the bounds, so its position is the same either way up.
  CGContextTranslateCTM(context, 0, b.size.height);
  CGContextScaleCTM(context, 1, -1);
  CGRect square{{0, 0}, {kIconSide, kIconSide}};
  CenterAonB_HIRect(&square, &b);
  RGBColor black{0, 0, 0};
  PlotIconRefInContext(context, &square, kAlignAbsoluteCenter, transform, &black, 0, content.u.iconRef);
}

OSStatus DragButton::Track(TCarbonEvent& event, ControlPartCode* outPart) {
  return TrackWell(event, outPart, [&] {
    // With no procedure installed the drag does nothing.
    if (dragProc) dragProc(event.GetEventRef(), GetViewRef());
  });
}

bool DragButton::DragEnter(DragRef) {
  fDragHighlight = false;
  return false;
}

OSStatus HIDragButtonRegisterType(HIObjectClassRef* outClass) {
  return TObject::RegisterSubclass(CFSTR("com.mordavine.dragbutton"), CFSTR("com.apple.hiview"),
                                   DragButton::Construct, outClass);
}
