/*
 * A custom view that draws a well with a centred picture and serves as both target and source of
 * drags. MemorywellEventHandler sends object events to the shared view handling, which is given
 * initialize, and control events to controlEvent with the view's own data. The picture is not kept
 * here: draw fetches it from the control's property each time, so whoever changes the property
 * must also ask for redisplay. The drag work is done by procs that every well shares; until they
 * are set, drags are neither accepted nor started.
 */
#include "dialog/MemoryWell.h"

#include "core/Storage.h"
#include "dialog/ViewEventHelpers.h"
#include "platform/quickdraw/QDPictures.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/Theme.h"
#include "platform/toolbox/Windows.h"
#include "windows/DialogItems.h"

namespace {

// The class is registered for these events only, so a new case in the handlers below also needs an
// entry here.
constexpr EventTypeSpec kMemorywellEvents[] = {
    {kEventClassHIObject, kEventHIObjectConstruct}, {kEventClassHIObject, kEventHIObjectInitialize},
    {kEventClassHIObject, kEventHIObjectDestruct},  {kEventClassControl, kEventControlHitTest},
    {kEventClassControl, kEventControlDragEnter},   {kEventClassControl, kEventControlDragWithin},
    {kEventClassControl, kEventControlDragLeave},   {kEventClassControl, kEventControlDragReceive},
    {kEventClassControl, kEventControlClick},       {kEventClassControl, kEventControlTrack},
    {kEventClassControl, kEventControlDraw},
};

constexpr int16 kThumbnailSide = 88;
constexpr int16 kFocusInset = 3;

struct MemoryWellData {
  HIViewRef view;
  uint8 dropHilite;  // a drag holding a preset file hovers over the well
};

// Starts with null procs, which is why each one is tested before it is called.
MemorywellDragProcs dragProcs{};

DragRef dragOf(EventRef event) {
  DragRef drag = nullptr;
  GetEventParameter(event, kEventParamDragRef, typeDragRef, nullptr, sizeof drag, nullptr, &drag);
  return drag;
}

void setHilite(MemoryWellData* data, bool on) {
  data->dropHilite = on ? 1 : 0;
  HIViewSetNeedsDisplay(data->view, true);
}

OSStatus initialize(EventHandlerCallRef callRef, EventRef event, MemoryWellData* data) {
  UInt32 features = 0;
  GetEventParameter(event, kEventParamControlFeatures, typeUInt32, nullptr, sizeof features, nullptr, &features);
  // Added to the bits already read from the event, so features set by others survive the write
  // back.
  features |= kControlSupportsDragAndDrop;
  SetEventParameter(event, kEventParamControlFeatures, typeUInt32, sizeof features, &features);
  // The feature bit alone is not enough: drag events reach a control only when tracking is enabled
  // for it.
  SetControlDragTrackingEnabled(data->view, true);
  if (OSStatus status = CallNextEventHandler(callRef, event)) return status;
  data->dropHilite = 0;
  SetControlVisibility(data->view, true, true);
  return noErr;
}

OSStatus draw(EventRef event, MemoryWellData* data) {
  if (!DrawingContextOf(event)) return noErr;
  Rect rect = TruncatedViewBounds(data->view);
  DrawThemeGenericWell(&rect, data->dropHilite ? kThemeStatePressed : kThemeStateActive, true);
  if (data->dropHilite) {
    // Rect takes top, left, bottom, right. A well from 0 to 100 both ways gets its ring from 3 to
    // 97.
    Rect ring{int16(rect.top + kFocusInset), int16(rect.left + kFocusInset), int16(rect.bottom - kFocusInset),
              int16(rect.right - kFocusInset)};
    DrawThemeFocusRect(&ring, true);
  }
  ControlButtonContentInfo content{};
  // A nonzero status means the property was never set. That, another content type, or the null
  // handle left by a detach all leave the well empty.
  if (GetControlProperty(data->view, kPropertyCreator, kButtonContentPropertyTag, sizeof content, nullptr, &content) ||
      content.contentType != kControlContentPictHandle || !content.u.picture)
    return noErr;
  // Centres a fixed square: a well from 0 to 96 gives a top of 4, and the picture fills 4 to 92.
  // DrawPicture scales to the square, whatever the picture's own frame.
  int16 top = int16((rect.top + rect.bottom - kThumbnailSide) / 2);
  int16 left = int16((rect.left + rect.right - kThumbnailSide) / 2);
  Rect square{top, left, int16(top + kThumbnailSide), int16(left + kThumbnailSide)};
  DrawPicture(content.u.picture, &square);
  return noErr;
}

OSStatus dragEvent(EventRef event, MemoryWellData* data) {
  DragRef drag = dragOf(event);
  switch (GetEventKind(event)) {
    case kEventControlDragEnter:
      // Only a drag that holdsPreset recognises sets the accept flag and the highlight; any other
      // still answers noErr but changes nothing.
      if (dragProcs.holdsPreset && dragProcs.holdsPreset(drag)) {
        Boolean accept = true;
        SetEventParameter(event, kEventParamControlWouldAcceptDrop, typeBoolean, sizeof accept, &accept);
        setHilite(data, true);
      }
      return noErr;
    case kEventControlDragLeave:
      setHilite(data, false);
      return noErr;
    case kEventControlDragReceive:
      if (dragProcs.receiveDrop) dragProcs.receiveDrop(data->view, drag);
      // A drop ends the hover as well, so the highlight is removed here and not left to the leave
      // case.
      setHilite(data, false);
      return noErr;
    default:  // drag within
      return noErr;
  }
}

OSStatus controlEvent(EventRef event, MemoryWellData* data) {
  switch (GetEventKind(event)) {
    case kEventControlHitTest: return AnswerViewHitTest(event, data->view);
    case kEventControlDraw: return draw(event, data);
    case kEventControlTrack: return Track_memorywell(event, data->view);
    case kEventControlDragEnter:
    case kEventControlDragWithin:
    case kEventControlDragLeave:
    case kEventControlDragReceive: return dragEvent(event, data);
    // Left unhandled so that the standard view carries on with the click.
    default: return eventNotHandledErr;  // click
  }
}

}  // namespace

void SetMemorywellDragProcs(const MemorywellDragProcs& procs) { dragProcs = procs; }

OSStatus MemorywellEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData) {
  auto* data = static_cast<MemoryWellData*>(userData);
  if (GetEventClass(event) == kEventClassHIObject) return HandleViewObjectEvent(callRef, event, data, initialize);
  // Construction happens before a view has data, so the null test guards the control events only.
  if (GetEventClass(event) == kEventClassControl && data) return controlEvent(event, data);
  return eventNotHandledErr;
}

OSStatus Track_memorywell(EventRef event, HIViewRef well) {
  Globals* globals = nullptr;
  FetchGlobalsFromControl(well, &globals);
  // With no proc, no Globals or no dot shown there is nothing to drag, and the press is passed on
  // unhandled.
  if (!dragProcs.dragOut || !globals || !globals->storage || globals->storage->shownMemdot == -1)
    return eventNotHandledErr;
  Point mouse{};
  GetGlobalMouse(&mouse);
  // Waits until the mouse has moved far enough with the button down. A release before that is no
  // drag, so the press can still count as an ordinary click.
  if (!WaitMouseMoved(mouse)) return eventNotHandledErr;
  dragProcs.dragOut(event, well);
  return noErr;
}

OSStatus RegisterMemorywellEventHandlerCustomView(HIObjectClassRef* classRef) {
  static EventHandlerUPP const handler = NewEventHandlerUPP(MemorywellEventHandler);
  return HIObjectRegisterSubclass(CFSTR("com.mordavine.memorywell"), CFSTR("com.apple.hiview"), 0, handler,
                                  UInt32(std::size(kMemorywellEvents)), kMemorywellEvents, nullptr, classRef);
}
