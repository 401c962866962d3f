/*
 * Turns the toolkit's control, command, scrolling and text events into calls of a view's virtual
 * operations. HandleEvent chooses by event class, and control events are then split by kind into
 * state, data, drag and layout groups. Each handler reads parameters into zeroed locals, calls the
 * operation, and writes the answers back into the same event. State changes also share
 * fAutoInvalidateFlags, which decides whether the view is redrawn after the operation. The default
 * operations do nothing or decline, so a subclass overrides what it needs.
 */
#include "dialog/HIFramework/TView.h"

#include <cmath>
#include <cstring>

#include "platform/toolbox/Controls.h"

namespace {

// The constructor adds these for every view. The command events are among them, so a view receives
// commands without activating 'cmds'. A new kind needs both an entry here and a case in the
// handlers below.
constexpr EventTypeSpec kViewEvents[] = {
    {kEventClassCommand, kEventCommandProcess},
    {kEventClassCommand, kEventCommandUpdateStatus},
    {kEventClassControl, kEventControlInitialize},
    {kEventClassControl, kEventControlDraw},
    {kEventClassControl, kEventControlHitTest},
    {kEventClassControl, kEventControlGetPartRegion},
    {kEventClassControl, kEventControlGetData},
    {kEventClassControl, kEventControlSetData},
    {kEventClassControl, kEventControlGetOptimalBounds},
    {kEventClassControl, kEventControlBoundsChanged},
    {kEventClassControl, kEventControlTrack},
    {kEventClassControl, kEventControlGetSizeConstraints},
    {kEventClassControl, kEventControlHit},
    {kEventClassControl, kEventControlHiliteChanged},
    {kEventClassControl, kEventControlActivate},
    {kEventClassControl, kEventControlDeactivate},
    {kEventClassControl, kEventControlValueFieldChanged},
    {kEventClassControl, kEventControlTitleChanged},
    {kEventClassControl, kEventControlEnabledStateChanged},
    {kEventClassControl, kEventControlOwningWindowChanged},
    {kEventClassControl, kEventControlVisibilityChanged},
};

constexpr EventTypeSpec kDragEvents[] = {
    {kEventClassControl, kEventControlDragEnter},
    {kEventClassControl, kEventControlDragLeave},
    {kEventClassControl, kEventControlDragWithin},
    {kEventClassControl, kEventControlDragReceive},
};

// Focus and typed text come together: the second entry is of the text input class, which
// HandleEvent passes straight to TextInput.
constexpr EventTypeSpec kFocusEvents[] = {
    {kEventClassControl, kEventControlSetFocusPart},
    {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
};

constexpr EventTypeSpec kScrollEvents[] = {
    {kEventClassScrollable, kEventScrollableGetInfo},
    {kEventClassScrollable, kEventScrollableScrollTo},
    {kEventClassControl, kEventControlGetSizeConstraints},
};

template <size_t N>
OSStatus addTypes(EventHandlerRef handler, const EventTypeSpec (&list)[N]) {
  return AddEventTypesToHandler(handler, UInt32(N), list);
}

// Gives part 0 when the parameter cannot be read. A caller that must tell a missing part from a
// real 0 passes status, as the focus case does.
ControlPartCode readPart(TCarbonEvent& event, EventParamName name, OSStatus* status = nullptr) {
  ControlPartCode part = 0;
  OSStatus read = event.GetParameter(name, typeControlPartCode, sizeof part, &part);
  if (status) *status = read;
  return part;
}

OSStatus writePart(TCarbonEvent& event, ControlPartCode part) {
  return event.SetParameter(kEventParamControlPart, typeControlPartCode, sizeof part, &part);
}

OSStatus writeSize(TCarbonEvent& event, EventParamName name, const HISize& size) {
  return event.SetParameter(name, typeHISize, sizeof size, &size);
}

}  // namespace

// The handler can be installed here because TObject is already constructed: fObjectRef is set and
// GetEventTarget resolves to TObject's version.
TView::TView(HIViewRef control) : TObject(control) { addTypes(GetEventHandler(), kViewEvents); }
TView::~TView() = default;

OSStatus TView::Initialize(TCarbonEvent&) { return noErr; }

OSStatus TView::ActivateInterface(UInt32 interfaceCode) {
  if (interfaceCode == FourCC("drag")) return addTypes(GetEventHandler(), kDragEvents);
  if (interfaceCode == FourCC("focu")) return addTypes(GetEventHandler(), kFocusEvents);
  if (interfaceCode == FourCC("scro")) return addTypes(GetEventHandler(), kScrollEvents);
  // 'acce', 'cmds' and the paramErr for unknown codes come from the base class.
  return TObject::ActivateInterface(interfaceCode);
}

void TView::PrintDebugInfoSelf() { TObject::PrintDebugInfoSelf(); }

// HandleLayoutEvent reports these bits as the control's features on initialization. An override
// that adds features should keep these two if the view is still to be asked for data and regions.
UInt32 TView::GetBehaviors() { return kControlSupportsDataAccess | kControlSupportsGetRegion; }
void TView::ActiveStateChanged() {}
void TView::BoundsChanged(UInt32, const HIRect&, const HIRect&) {}
void TView::EnabledStateChanged() {}
void TView::HiliteChanged(ControlPartCode, ControlPartCode) {}
void TView::OwningWindowChanged(WindowRef, WindowRef) {}
void TView::VisibilityChanged() {}
void TView::TitleChanged() {}
void TView::ValueChanged() {}
OSStatus TView::ControlHit(ControlPartCode, UInt32) { return eventNotHandledErr; }
void TView::Draw(RgnHandle, CGContextRef) {}

// The kind is read only, 8 bytes: a null buffer asks for the size, a
// buffer of another size is refused with the size reported.
OSStatus TView::GetData(OSType tag, ControlPartCode, size_t size, size_t* outSize, void* data) {
  // An override of GetData should fall back to this one for tags it does not know, or the view
  // stops answering for its kind.
  if (tag != kControlKindTag) return eventNotHandledErr;
  ControlKind kind = GetKind();
  *outSize = sizeof kind;
  // The size has already been set, so a caller can ask with a null buffer, allocate, and ask
  // again.
  if (!data) return noErr;
  if (size != sizeof kind) return errDataSizeMismatch;
  std::memcpy(data, &kind, sizeof kind);
  return noErr;
}

OSStatus TView::GetRegion(ControlPartCode, RgnHandle) { return eventNotHandledErr; }
// The event handler still reports this as a completed hit test, so a view without an override
// cannot be hit.
ControlPartCode TView::HitTest(const HIPoint&) { return kControlNoPart; }
OSStatus TView::SetData(OSType, ControlPartCode, size_t, const void*) { return eventNotHandledErr; }
OSStatus TView::SetFocusPart(ControlPartCode, Boolean, ControlPartCode*) { return eventNotHandledErr; }
OSStatus TView::TextInput(TCarbonEvent&) { return eventNotHandledErr; }
OSStatus TView::Track(TCarbonEvent&, ControlPartCode*) { return eventNotHandledErr; }
OSStatus TView::GetSizeConstraints(HISize*, HISize*) { return eventNotHandledErr; }
OSStatus TView::GetOptimalSizeSelf(HISize*, float*) { return eventNotHandledErr; }
bool TView::DragEnter(DragRef) { return false; }
bool TView::DragWithin(DragRef) { return false; }
bool TView::DragLeave(DragRef) { return false; }
// Refuses the drop outright, matching the false answers of the drag defaults above.
OSStatus TView::DragReceive(DragRef) { return dragNotAcceptedErr; }
OSStatus TView::ScrollableGetInfo(HISize*, HISize*, HISize*, HIPoint*) { return eventNotHandledErr; }
OSStatus TView::ScrollableScrollTo(const HIPoint&) { return eventNotHandledErr; }
OSStatus TView::ProcessCommand(const HICommandExtended&) { return eventNotHandledErr; }
OSStatus TView::UpdateCommandStatus(const HICommandExtended&) { return eventNotHandledErr; }

void TView::ChangeAutoInvalidateFlags(UInt32 set, UInt32 clear) {
  // Clear is applied last and wins over set. With flags 00010, set 00101 and clear 00001, the
  // union is 00111 and the result 00110.
  fAutoInvalidateFlags = (fAutoInvalidateFlags | set) & ~clear;
}
bool TView::IsActive() { return IsControlActive(fObjectRef); }
// Marks the whole view as needing display; the drawing itself arrives later as a draw event.
OSStatus TView::Invalidate() { return HIViewSetNeedsDisplay(fObjectRef, true); }
void TView::Hilite(ControlPartCode part) { HiliteControl(fObjectRef, part); }
WindowRef TView::GetOwner() { return GetControlOwner(fObjectRef); }

HIRect TView::Bounds() {
  // Zeroed first because the status of HIViewGetBounds is not passed on to the caller.
  HIRect bounds{};
  HIViewGetBounds(fObjectRef, &bounds);
  return bounds;
}

void TView::RedrawOn(UInt32 bit) {
  if (fAutoInvalidateFlags & bit) Invalidate();
}

// Command events are taken here and do not reach TObject::HandleEvent, so its two-argument command
// operations are not called for them. Classes not listed fall to the base, which declines them.
OSStatus TView::HandleEvent(EventHandlerCallRef callRef, TCarbonEvent& event) {
  switch (event.GetClass()) {
    case kEventClassCommand: return HandleCommandEvent(event);
    case kEventClassControl: return HandleControlEvent(event);
    case kEventClassScrollable: return HandleScrollEvent(event);
    case kEventClassTextInput: return TextInput(event);
    default: return TObject::HandleEvent(callRef, event);
  }
}

OSStatus TView::HandleCommandEvent(TCarbonEvent& event) {
  HICommandExtended command{};
  // An event without a command record returns the read error before either operation is called.
  if (OSStatus status = event.GetParameter(kEventParamDirectObject, &command); status != noErr) return status;
  if (event.GetKind() == kEventCommandProcess) return ProcessCommand(command);
  if (event.GetKind() == kEventCommandUpdateStatus) return UpdateCommandStatus(command);
  return noErr;
}

OSStatus TView::HandleControlEvent(TCarbonEvent& event) {
  switch (event.GetKind()) {
    case kEventControlHit: {
      // Modifiers stay 0, meaning no keys, if the event does not carry them.
      UInt32 modifiers = 0;
      event.GetParameter(kEventParamKeyModifiers, &modifiers);
      return ControlHit(readPart(event, kEventParamControlPart), modifiers);
    }
    case kEventControlHitTest: {
      HIPoint where{};
      event.GetParameter(kEventParamMouseLocation, &where);
      // The part is written even when it is kControlNoPart: a miss is an answer too, so the event
      // counts as handled.
      writePart(event, HitTest(where));
      return noErr;
    }
    case kEventControlDraw: {
      // Both start as null and the read results are not checked, so an override of Draw should be
      // ready for either to be null.
      RgnHandle limit = nullptr;
      CGContextRef context = nullptr;
      event.GetParameter(kEventParamRgnHandle, &limit);
      event.GetParameter(kEventParamCGContextRef, typeCGContextRef, sizeof context, &context);
      Draw(limit, context);
      return noErr;
    }
    case kEventControlSetFocusPart: {
      OSStatus status = noErr;
      ControlPartCode requested = readPart(event, kEventParamControlPart, &status);
      // A missing part must stop here, because the 0 from readPart would otherwise look like a
      // request to drop the focus.
      if (status != noErr) return status;
      Boolean everything = false;
      event.GetParameter(kEventParamControlFocusEverything, &everything);
      ControlPartCode focused = kControlFocusNoPart;
      status = SetFocusPart(requested, everything, &focused);
      // The part that really took the focus may differ from the requested one, so the operation's
      // answer is written back. When it declines, the event is left unchanged.
      if (status == noErr) writePart(event, focused);
      return status;
    }
    case kEventControlTrack: {
      // Track gets the whole event, so an override reads the mouse parameters itself; its part is
      // written back on noErr alone.
      ControlPartCode part = kControlNoPart;
      OSStatus status = Track(event, &part);
      if (status == noErr) writePart(event, part);
      return status;
    }
    case kEventControlDragEnter:
    case kEventControlDragWithin:
    case kEventControlDragLeave:
    case kEventControlDragReceive:
      return HandleDragEvent(event);
    case kEventControlGetPartRegion:
    case kEventControlGetData:
    case kEventControlSetData:
      return HandleDataEvent(event);
    case kEventControlGetSizeConstraints:
    case kEventControlInitialize:
    case kEventControlGetOptimalBounds:
    case kEventControlBoundsChanged:
    case kEventControlOwningWindowChanged:
      return HandleLayoutEvent(event);
    default:
      // Kinds not listed above end here, and HandleStateEvent declines those it does not know
      // either.
      return HandleStateEvent(event);
  }
}

OSStatus TView::HandleStateEvent(TCarbonEvent& event) {
  switch (event.GetKind()) {
    case kEventControlActivate:
    case kEventControlDeactivate:
      // The operation runs before the redraw request in each of these cases, so it can update the
      // view's state, or even the flags, before RedrawOn tests them. Activation and deactivation
      // share one operation; an override calls IsActive to tell which it was.
      ActiveStateChanged();
      RedrawOn(kAutoInvalidateOnActivate);
      return noErr;
    case kEventControlHiliteChanged: {
      // Both parts are read before the call, and either is 0 if the event lacks it.
      ControlPartCode previous = readPart(event, kEventParamControlPreviousPart);
      HiliteChanged(previous, readPart(event, kEventParamControlCurrentPart));
      RedrawOn(kAutoInvalidateOnHilite);
      return noErr;
    }
    case kEventControlEnabledStateChanged:
      EnabledStateChanged();
      RedrawOn(kAutoInvalidateOnEnable);
      return noErr;
    case kEventControlValueFieldChanged:
      ValueChanged();
      RedrawOn(kAutoInvalidateOnValueChange);
      return noErr;
    case kEventControlTitleChanged:
      TitleChanged();
      RedrawOn(kAutoInvalidateOnTitleChange);
      return noErr;
    case kEventControlVisibilityChanged:
      // No flag exists for visibility, so no redraw is requested here.
      VisibilityChanged();
      return noErr;
    default:
      return eventNotHandledErr;
  }
}

// Serves three kinds that share the part parameter: the region request returns early, and the
// other two read the tag, buffer and size together.
OSStatus TView::HandleDataEvent(TCarbonEvent& event) {
  ControlPartCode part = readPart(event, kEventParamControlPart);
  if (event.GetKind() == kEventControlGetPartRegion) {
    RgnHandle region = nullptr;
    event.GetParameter(kEventParamControlRegion, typeQDRgnHandle, sizeof region, &region);
    // The region handle comes from the event and the override fills it in place, so nothing is
    // written back.
    return GetRegion(part, region);
  }
  OSType tag = 0;
  void* buffer = nullptr;
  long size = 0;
  event.GetParameter(kEventParamControlDataTag, typeEnumeration, sizeof tag, &tag);
  event.GetParameter(kEventParamControlDataBuffer, typePtr, sizeof buffer, &buffer);
  event.GetParameter(kEventParamControlDataBufferSize, typeLongInteger, sizeof size, &size);
  // For setting, the size is the length of the incoming data; for getting, below, it is the room
  // in the caller's buffer.
  if (event.GetKind() == kEventControlSetData) return SetData(tag, part, size_t(size), buffer);
  size_t actual = 0;
  OSStatus status = GetData(tag, part, size_t(size), &actual, buffer);
  long reported = long(actual);
  // The true size replaces the buffer size after success. A query for the kind with a null buffer
  // thus returns noErr with 8 in this parameter.
  if (status == noErr) event.SetParameter(kEventParamControlDataBufferSize, typeLongInteger, sizeof reported, &reported);
  return status;
}

OSStatus TView::HandleDragEvent(TCarbonEvent& event) {
  DragRef drag = nullptr;
  event.GetParameter(kEventParamDragRef, &drag);
  // The drop itself answers with its own status; the three kinds before it answer with a flag in
  // the event instead.
  if (event.GetKind() == kEventControlDragReceive) return DragReceive(drag);
  bool accept = event.GetKind() == kEventControlDragEnter    ? DragEnter(drag)
                : event.GetKind() == kEventControlDragWithin ? DragWithin(drag)
                                                             : DragLeave(drag);
  // The result is the status of this write, so a refusal is still a handled event, with false in
  // the parameter.
  return event.SetParameter(kEventParamControlWouldAcceptDrop, accept);
}

OSStatus TView::HandleLayoutEvent(TCarbonEvent& event) {
  switch (event.GetKind()) {
    case kEventControlGetSizeConstraints: {
      HISize minimum{}, maximum{};
      OSStatus status = GetSizeConstraints(&minimum, &maximum);
      // The limits are written as a pair on success; if the operation declines, the zeroed sizes
      // must not reach the toolkit as real limits.
      if (status == noErr) {
        writeSize(event, kEventParamMinimumSize, minimum);
        writeSize(event, kEventParamMaximumSize, maximum);
      }
      return status;
    }
    case kEventControlInitialize:
      event.SetParameter(kEventParamControlFeatures, GetBehaviors());
      return noErr;
    case kEventControlGetOptimalBounds: {
      HISize size{};
      float baseline = 0;
      OSStatus status = GetOptimalSizeSelf(&size, &baseline);
      if (status != noErr) return status;
      Rect bounds{};
      // The current top left corner is kept and the size replaces the other corner.
      GetControlBounds(fObjectRef, &bounds);
      // The conversion drops the fraction. With top 10, left 20 and a size of 100.6 by 22.9,
      // bottom becomes 10 + 22 = 32 and right 20 + 100 = 120.
      bounds.bottom = int16(bounds.top + int16(size.height));
      bounds.right = int16(bounds.left + int16(size.width));
      auto baselineOffset = SInt16(baseline);
      event.SetParameter(kEventParamControlOptimalBounds, bounds);
      event.SetParameter(kEventParamControlOptimalBaselineOffset, typeSInt16, sizeof baselineOffset, &baselineOffset);
      return status;
    }
    case kEventControlBoundsChanged: {
      UInt32 attributes = 0;
      HIRect previous{}, current{};
      event.GetParameter(kEventParamAttributes, &attributes);
      event.GetParameter(kEventParamOriginalBounds, &previous);
      event.GetParameter(kEventParamCurrentBounds, &current);
      // The control already has its new bounds by now, so the previous ones are available through
      // the argument alone.
      BoundsChanged(attributes, previous, current);
      return noErr;
    }
    // Of the kinds HandleControlEvent sends here, the owning window change is the one left. Either
    // window is null if the event does not supply it, so an override must accept null.
    default: {
      WindowRef previous = nullptr, current = nullptr;
      event.GetParameter(kEventParamControlOriginalOwningWindow, typeWindowRef, sizeof previous, &previous);
      event.GetParameter(kEventParamControlCurrentOwningWindow, typeWindowRef, sizeof current, &current);
      OwningWindowChanged(previous, current);
      return noErr;
    }
  }
}

OSStatus TView::HandleScrollEvent(TCarbonEvent& event) {
  if (event.GetKind() == kEventScrollableScrollTo) {
    HIPoint origin{};
    // The origin is required: going on with the zeroed point would scroll the view to its start.
    if (OSStatus status = event.GetParameter(kEventParamOrigin, &origin); status != noErr) return status;
    return ScrollableScrollTo(origin);
  }
  if (event.GetKind() != kEventScrollableGetInfo) return eventNotHandledErr;
  HISize image{}, view{}, line{};
  HIPoint origin{};
  OSStatus status = ScrollableGetInfo(&image, &view, &line, &origin);
  if (status != noErr) return status;
  // The first failed write ends the loop and its error is returned, with the sizes written before
  // it remaining in the event.
  for (auto [name, size] : {std::pair{kEventParamImageSize, image}, std::pair{kEventParamViewSize, view},
                            std::pair{kEventParamLineSize, line}})
    if (OSStatus write = writeSize(event, name, size); write != noErr) return write;
  // TCarbonEvent has no typed setter for HIPoint, so the raw form is used.
  return event.SetParameter(kEventParamOrigin, typeHIPoint, sizeof origin, &origin);
}
