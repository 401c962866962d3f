#include "dialog/PreviewViews.h"

#include <cmath>

#include "dialog/CommandEvents.h"
#include "dialog/ControlAssociations.h"
#include "dialog/PreviewWindowHandlers.h"
#include "dialog/ViewEventHelpers.h"
#include "dialog/ZoomButtons.h"
#include "platform/quickdraw/QDPorts.h"
#include "platform/toolbox/CGContext.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/Theme.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "render/DialogPreview.h"
#include "render/PreviewDisplay.h"
#include "windows/DialogItems.h"

namespace {

constexpr EventTypeSpec kCustomViewEvents[] = {
    {kEventClassHIObject, kEventHIObjectConstruct},   {kEventClassHIObject, kEventHIObjectInitialize},
    {kEventClassHIObject, kEventHIObjectDestruct},    {kEventClassControl, kEventControlHitTest},
    {kEventClassControl, kEventControlClick},         {kEventClassControl, kEventControlTrack},
    {kEventClassControl, kEventControlDraw},          {kEventClassControl, kEventControlTrackingAreaEntered},
    {kEventClassControl, kEventControlTrackingAreaExited},
};

constexpr CGFloat kFrameWidth = 3;
constexpr CGFloat kFrameOpacity = 0.4f;

// One preview or pyramid view's own record.
struct ProxyViewData {
  HIViewRef view;
  Globals* globals;
  HIPoint last;  // the mouse during a track, view coordinates
  uint8 dragged;
};

enum class Variant { preview, pyramid };

Globals* globalsOf(HIViewRef view) {
  Globals* globals = nullptr;
  FetchGlobalsFromControl(view, &globals);
  return globals;
}

OSStatus initialize(EventHandlerCallRef callRef, EventRef event, ProxyViewData* data) {
  if (OSStatus status = CallNextEventHandler(callRef, event)) return status;
  data->globals = nullptr;
  data->last = HIPoint{0, 0};
  data->dragged = 0;
  SetControlVisibility(data->view, true, true);
  return noErr;
}

OSStatus draw(EventRef event, ProxyViewData* data, Variant variant) {
  CGContextRef context = DrawingContextOf(event);
  if (!context) return noErr;
  HIRect bounds{};
  HIViewGetBounds(data->view, &bounds);
  CGContextSetRGBStrokeColor(context, 0, 0, 0, kFrameOpacity);
  CGContextStrokeRectWithWidth(context, bounds, kFrameWidth);
  Rect well = TruncatedViewBounds(data->view);
  DrawThemeGenericWell(&well, kThemeStateActive, true);
  data->globals = globalsOf(data->view);
  if (variant == Variant::preview) ShowOutputBufferWithinTarvelHiView(data->view, data->globals);
  return noErr;
}

// The mouse of a tracking step in the view's coordinates.
HIPoint viewPoint(HIViewRef view, Point global, const Rect& content) {
  HIPoint point{CGFloat(global.h - content.left), CGFloat(global.v - content.top)};
  HIViewConvertPoint(&point, nullptr, view);
  return point;
}

// trunc(offset - delta), held to int32 so the conversion stays defined.
int32 pannedOffset(int32 offset, float delta) {
  float moved = float(offset) - delta;
  if (!std::isfinite(moved)) return offset;
  return int32(std::trunc(std::fmin(std::fmax(moved, -2147483520.0f), 2147483520.0f)));
}

// A drag step of the preview: pans by the mouse's movement times the
// divisor, except at the whole-image scale where nothing pans. True when
// it panned.
bool panBy(ProxyViewData* data, HIPoint point, Variant variant) {
  Globals* globals = data->globals;
  TParameters* p = globals ? ParametersOf(globals) : nullptr;
  if (variant == Variant::pyramid || !p) {
    data->last = point;
    return false;
  }
  if (p->zoomFactor == globals->defaultProxyScale) return false;
  float dx = (point.x - data->last.x) * float(p->zoomFactor);
  float dy = (point.y - data->last.y) * float(p->zoomFactor);
  bool panned = dx != 0 || dy != 0;
  if (panned) {
    p->panX = pannedOffset(p->panX, dx);
    p->panY = pannedOffset(p->panY, dy);
    ResetProxyAndRepaintUnfiltered(globals, data->view);
  }
  data->last = point;
  return panned;
}

// The mouse went down in the view: pans while it is dragged, showing the
// unfiltered source, and renders the preview again at the release (the
// refresh command: no new centre, no undo step); a release without
// movement sets the planet's centre and sends the view's command. The
// track then answers handled with no part, so the standard tracking sends
// nothing more.
OSStatus track(EventRef event, ProxyViewData* data, Variant variant) {
  HIViewRef view = data->view;
  WindowRef window = GetControlOwner(view);
  Rect content{};
  GetWindowBounds(window, kWindowContentRgn, &content);
  HIPoint point{0, 0};
  GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof point, nullptr, &point);
  data->globals = globalsOf(view);
  data->last = point;
  // The toolkit sends no click event before the track, so the press itself
  // starts a new gesture.
  data->dragged = 0;
  bool panned = false;
  MouseTrackingResult result = kMouseTrackingMouseDown;
  while (result != kMouseTrackingMouseUp) {
    if (PointInViewBounds(view, point)) HIViewSetNeedsDisplay(view, true);
    Point global{};
    if (TrackMouseLocation(kTrackMouseGlobal, &global, &result) != noErr) break;
    point = viewPoint(view, global, content);
    if (result == kMouseTrackingMouseDragged) {
      SetThemeCursor(kThemeClosedHandCursor);
      if (panBy(data, point, variant)) panned = true;
      data->dragged = 1;
    }
  }
  data->globals = globalsOf(view);
  if (result == kMouseTrackingMouseUp && data->globals && !data->dragged) {
    HandleClickInTarvelProxy(window, kItemPreview, data->globals, point, false);
    SendControlHasBeenClickedEvent(view);
  }
  if (panned) SendPleaseRedoPreviewEvent(window);
  SetThemeCursor(kThemePointingHandCursor);
  ControlPartCode none = kControlNoPart;
  SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof none, &none);
  return noErr;
}

OSStatus controlEvent(EventRef event, ProxyViewData* data, Variant variant) {
  switch (GetEventKind(event)) {
    case kEventControlHitTest: return AnswerViewHitTest(event, data->view);
    case kEventControlDraw: return draw(event, data, variant);
    case kEventControlTrack: return track(event, data, variant);
    case kEventControlClick: data->dragged = 0; return eventNotHandledErr;
    case kEventControlTrackingAreaEntered: SetThemeCursor(kThemePointingHandCursor); return eventNotHandledErr;
    case kEventControlTrackingAreaExited: SetThemeCursor(kThemeArrowCursor); return eventNotHandledErr;
    default: return eventNotHandledErr;
  }
}

OSStatus CustomSpotViewHandler_core(EventHandlerCallRef callRef, EventRef event, void* userData, Variant variant) {
  auto* data = static_cast<ProxyViewData*>(userData);
  if (GetEventClass(event) == kEventClassHIObject) return HandleViewObjectEvent(callRef, event, data, initialize);
  if (GetEventClass(event) == kEventClassControl && data) return controlEvent(event, data, variant);
  return eventNotHandledErr;
}

OSStatus registerClass(const char* classID, EventHandlerUPP handler, HIObjectClassRef* classRef) {
  return HIObjectRegisterSubclass(CFSTR(classID), CFSTR("com.apple.hiview"), 0, handler,
                                  UInt32(std::size(kCustomViewEvents)), kCustomViewEvents, nullptr, classRef);
}

// A source rectangle side and destination offset for showing a buffer of
// size n in a view of size v: smaller buffers are centred, larger ones
// show their middle part.
void fitAxis(int32 n, int32 v, int32* sourceStart, int32* destStart, int32* length) {
  *destStart += n < v ? (v - n) / 2 : 0;
  *sourceStart += n > v ? (n - v) / 2 : 0;
  *length = n < v ? n : v;
}

}  // namespace

OSStatus CustomSpotViewHandler(EventHandlerCallRef callRef, EventRef event, void* userData) {
  return CustomSpotViewHandler_core(callRef, event, userData, Variant::preview);
}

OSStatus CustomPyramidViewHandler(EventHandlerCallRef callRef, EventRef event, void* userData) {
  return CustomSpotViewHandler_core(callRef, event, userData, Variant::pyramid);
}

OSStatus RegisterTheExampleCustomView(HIObjectClassRef* classRef) {
  static EventHandlerUPP const handler = NewEventHandlerUPP(CustomSpotViewHandler);
  return registerClass("com.mordavine.proxy", handler, classRef);
}

OSStatus RegisterThePyramidViewCustomView(HIObjectClassRef* classRef) {
  static EventHandlerUPP const handler = NewEventHandlerUPP(CustomPyramidViewHandler);
  return registerClass("com.mordavine.pyramidview", handler, classRef);
}

void ShowOutputBufferWithinTarvelHiView(HIViewRef view, Globals* globals) {
  const FilterRecord* record = globals ? globals->filterRecord : nullptr;
  if (!record || !record->outData) return;
  Rect bounds{};
  GetControlBounds(view, &bounds);
  const Rect& out = record->outRect;
  PSPixelMap map{};
  map.version = 1;
  map.bounds = VRect{out.top, out.left, out.bottom, out.right};
  map.imageMode = record->imageMode;
  map.rowBytes = record->outRowBytes;
  map.colBytes = record->outHiPlane - record->outLoPlane + 1;
  map.planeBytes = 1;
  map.baseAddr = record->outData;
  int32 top = bounds.top, left = bounds.left, rows = 0, columns = 0;
  VRect source{out.top, out.left, 0, 0};
  fitAxis(out.bottom - out.top, bounds.bottom - bounds.top, &source.top, &top, &rows);
  fitAxis(out.right - out.left, bounds.right - bounds.left, &source.left, &left, &columns);
  source.bottom = source.top + rows;
  source.right = source.left + columns;
  if (rows <= 0 || columns <= 0) return;
  // The host draws in window coordinates: the window's port with its origin
  // at the window's corner, whatever view is being drawn.
  GrafPtr port = GetWindowPort(GetControlOwner(view));
  if (!port) return;
  GrafPtr previous = nullptr;
  GetPort(&previous);
  GrafPort windowPort = *port;
  windowPort.origin = Point{0, 0};
  SetPort(&windowPort);
  ForeColor(blackColor);
  MultiDepthDisplayPixels(globals, &map, &source, top, left);
  SetPort(previous);
}

void ResetProxyAndRepaintUnfiltered(Globals* globals, HIViewRef view) {
  TParameters* p = globals ? ParametersOf(globals) : nullptr;
  if (!p || !view) return;
  ClampProxyOffsets(globals, p->zoomFactor);
  SetUpFilterRecordForProxy(globals, p->zoomFactor);
  StandbyCursorForTarvelGUI(GetControlOwner(view), true);
  if (globals->result != noErr) return;
  DuplicateSource(globals);
  HIViewSetNeedsDisplay(view, true);
}
