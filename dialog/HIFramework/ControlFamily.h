// Behaviour shared by the program's custom controls: keyboard focus on
// their one clickable part, the space key as a click, the command that tells
// the window of a change made by the user, the release of a button icon
// kept in a control property, part regions, the 20 x 20 minimum, control
// data of one fixed size a tag, and the press in an inner well that either
// clicks or starts a drag. TFamilyView gathers them for the ball, angle,
// drag-button and swatch controls, TColorHoldingView adds the colour the
// drag button and swatch keep; each control overrides what it does
// differently.
#pragma once

#include <cstddef>
#include <functional>
#include <new>

#include "dialog/HIFramework/TView.h"
#include "platform/toolbox/Controls.h"

// The part every custom control is clicked and focused on.
constexpr ControlPartCode kControlFamilyPart = 10;
// The inner well of the drag button and the colour swatch.
constexpr ControlPartCode kControlFamilyWellPart = 26;

// The focus part a request gives: -1 and -2 move focus away from a focused
// control and onto an unfocused one only when everything takes focus; 10
// takes it; anything else drops it.
ControlPartCode FamilyRequestedFocus(ControlPartCode current, ControlPartCode requested, Boolean focusEverything);

// SetFocusPart of the family: the new part becomes current (with a redraw
// when it changed; a failed redraw request is answered at once) and is
// reported.
OSStatus FamilySetFocusPart(TView& view, ControlPartCode* focusPart, ControlPartCode requested,
                            Boolean focusEverything, ControlPartCode* outPart);

// TextInput of the family: a space typed as a key clicks part 10; anything
// else is not handled.
OSStatus FamilyTextInput(TView& view, TCarbonEvent& event);

// Sends the view's command to its window as a process-command event, with
// the rest of the command record zeroed.
void SendColorChangedCommandEvent(TView& view);

// Releases the IconRef a control keeps as its ('Mrdv', 'BUTT') property.
OSStatus FamilyReleaseButtonIcon(TView& view);

// The smallest size of every custom control.
constexpr CGFloat kControlFamilyMinimumSide = 20;
// How far the inner well lies inside the bounds of a drag button or swatch.
constexpr int16 kControlFamilyWellInset = 5;

// Data of one fixed size: a null buffer asks for the size, a buffer of
// another size is refused with the size reported (errDataSizeMismatch).
OSStatus FamilyGetFixedData(const void* value, size_t tagSize, size_t size, size_t* outSize, void* data);
// A null buffer changes nothing; another size is refused; otherwise the
// value is stored and the view redrawn, answering the redraw request.
OSStatus FamilySetFixedData(TView& view, void* value, size_t tagSize, size_t size, const void* data);

// The construct procedure of a control class: the object made on the view,
// or memFullErr.
template <class Control>
OSStatus ConstructControl(HIObjectRef object, TObject** outObject) {
  auto* control = new (std::nothrow) Control(object);
  if (!control) return memFullErr;
  *outObject = control;
  return noErr;
}

class TFamilyView : public TView {
 public:
  // Drag tracking on; activation, highlight and enabled changes redraw.
  explicit TFamilyView(HIViewRef control);

  UInt32 GetBehaviors() override;
  ControlPartCode HitTest(const HIPoint& where) override;
  OSStatus GetRegion(ControlPartCode part, RgnHandle region) override;
  OSStatus GetSizeConstraints(HISize* outMinimum, HISize* outMaximum) override;
  OSStatus SetFocusPart(ControlPartCode requested, Boolean focusEverything, ControlPartCode* outPart) override;
  OSStatus TextInput(TCarbonEvent& event) override;
  OSStatus ControlHit(ControlPartCode part, UInt32 modifiers) override;
  OSStatus qemdestruct() override;

  ControlPartCode FocusPart() const { return fFocusPart; }
  bool DragHighlight() const { return fDragHighlight; }

 protected:
  // The bounds in whole pixels, and the inner well (part 26).
  Rect WholeBounds();
  virtual Rect WellRect();
  // The drag and keyboard-focus events, after the initial value was read.
  void ActivateFamilyInterfaces();
  // A press: outside the well it is left to the toolkit's own button
  // tracking (declined, part 10); inside, a move beyond the drag threshold
  // runs startDrag and answers part 0, a release without one declines with
  // part 10 so that the click ends as a hit.
  OSStatus TrackWell(TCarbonEvent& event, ControlPartCode* outPart, const std::function<void()>& startDrag);

  bool fDragHighlight = false;
  ControlPartCode fFocusPart = kControlFocusNoPart;
};

constexpr OSType kControlColorTag = FourCC("colr");  // RGBColor, 6 bytes

// A family control that keeps a colour under 'colr' (the drag button and
// the swatch): black unless the initialise event's 'sClr' gives one.
class TColorHoldingView : public TFamilyView {
 public:
  using TFamilyView::TFamilyView;

  OSStatus Initialize(TCarbonEvent& event) override;
  OSStatus GetData(OSType tag, ControlPartCode part, size_t size, size_t* outSize, void* data) override;
  OSStatus SetData(OSType tag, ControlPartCode part, size_t size, const void* data) override;

 protected:
  RGBColor fColor{0, 0, 0};
};
