/*
 * Recomputes the preview's rectangles and zoom limits when the window changes size, and picks the
 * cursor from the mouse position. While the size is still changing, the resize handler updates the
 * geometry and then asks for a quick repaint from the unfiltered source. Once the resize completes
 * it updates the geometry again and sends the preview item's own command, which brings the
 * filtered render back. The Globals are reached through the preview control, not through the
 * reply, so the geometry stays untouched when that control is missing.
 */
#include "dialog/PreviewWindowHandlers.h"

#include <algorithm>

#include "dialog/CommandEvents.h"
#include "dialog/ControlAssociations.h"
#include "dialog/PreviewViews.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "render/DialogPreview.h"
#include "windows/DialogItems.h"

namespace {

constexpr EventTypeSpec kProxyCursorEvents[] = {{kEventClassMouse, kEventMouseMoved}};
constexpr EventTypeSpec kProxyResizeEvents[] = {{kEventClassWindow, kEventWindowBoundsChanged},
                                                {kEventClassWindow, kEventWindowResizeCompleted}};

// Hands back the control and the Globals it carries; either can come out null, so callers test
// before use.
Globals* previewGlobals(WindowRef window, ControlRef* preview) {
  *preview = GetTarvelItem(window, kItemPreview);
  Globals* globals = nullptr;
  if (*preview) FetchGlobalsFromControl(*preview, &globals);
  return globals;
}

// Bounds-changed events also arrive when the window is only moved; comparing sizes keeps a move
// from resetting the proxy. A move from (10, 10) to (50, 10) at 400 by 300 answers false, and so
// does an event lacking either parameter.
bool sizeChanged(EventRef event) {
  HIRect previous{}, current{};
  if (GetEventParameter(event, kEventParamPreviousBounds, typeHIRect, nullptr, sizeof previous, nullptr, &previous) ||
      GetEventParameter(event, kEventParamCurrentBounds, typeHIRect, nullptr, sizeof current, nullptr, &current))
    return false;
  return previous.size.width != current.size.width || previous.size.height != current.size.height;
}

// The smallest window that still holds the whole preview with the margin
// it has on its top and left, and no smaller than the window's own minimum.
void limitWindowSize(WindowRef window) {
  Rect preview{};
  if (!GetTarvelItemRect(window, kItemPreview, &preview)) return;
  HISize minimum{}, maximum{};
  GetWindowResizeLimits(window, &minimum, &maximum);
  // With the preview from 20 to 320 the width limit becomes at least 340, which leaves 20 on the
  // right. The maximum is read only to be handed back unchanged.
  minimum.width = std::max(minimum.width, CGFloat(preview.right + preview.left));
  minimum.height = std::max(minimum.height, CGFloat(preview.bottom + preview.top));
  SetWindowResizeLimits(window, &minimum, &maximum);
}

void install(WindowRef window, QemZReply* reply, EventHandlerUPP handler, UInt32 count, const EventTypeSpec* events) {
  if (reply) {
    // The resize handler reads the window from the reply at each event, so it is set before the
    // handler goes in, and the reply has to live as long as the handler.
    reply->window = window;
    reply->result = 0;
  }
  InstallEventHandler(GetWindowEventTarget(window), handler, count, events, reply, nullptr);
}

}  // namespace

void CopeWithProxiesSizeChange(WindowRef window) {
  ControlRef preview = nullptr;
  Globals* globals = previewGlobals(window, &preview);
  TParameters* p = globals ? ParametersOf(globals) : nullptr;
  if (!p || !globals->filterRecord) return;
  GetTarvelItemRect(window, kItemPreview, &globals->proxyRect);
  const Rect filter = globals->filterRecord->filterRect;
  DetermineBiggestProxyRect(globals, &filter, &globals->proxyRect, &globals->biggestProxyRect);
  // The old fit is kept before it is overwritten below; without it a preview that showed the whole
  // image could not be told from a zoomed one.
  int32 fit = 1, previousFit = globals->maxProxyScale;
  CalcDefaultProxyScaleFactor(&filter, &globals->proxyRect, &fit, globals);
  globals->maxProxyScale = fit;
  // A preview that showed the whole image goes on showing it whole at the
  // new fit, and no zoom stays beyond the fit: every step from 100 % to the
  // fit is then one button press away in both directions.
  if (p->zoomFactor >= previousFit || p->zoomFactor >= fit) {
    // Zoom 4 at an old fit of 4 becomes 6 when the new fit is 6; zoom 3 becomes 2 when the fit
    // drops to 2. Zoom 2 with the fit going from 6 to 4 stays, and so does its pan.
    p->zoomFactor = fit;
    p->panX = p->panY = 0;
  }
  p->zoomersDirty = 1;
}

OSStatus ProxyResizeWindowEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
  auto* reply = static_cast<QemZReply*>(userData);
  WindowRef window = reply ? reply->window : nullptr;
  if (!window || GetEventClass(event) != kEventClassWindow) return eventNotHandledErr;
  ControlRef preview = nullptr;
  if (GetEventKind(event) == kEventWindowBoundsChanged && sizeChanged(event)) {
    // The new rectangles and zoom have to be in place before the proxy is requested again for
    // them.
    CopeWithProxiesSizeChange(window);
    // previewGlobals finds the preview as well: it runs before the preview
    // is handed on.
    Globals* globals = previewGlobals(window, &preview);
    ResetProxyAndRepaintUnfiltered(globals, preview);
    StandbyCursorForTarvelGUI(window, Button());
  } else if (GetEventKind(event) == kEventWindowResizeCompleted) {
    CopeWithProxiesSizeChange(window);
    SendControlHasBeenClickedEvent(GetTarvelItem(window, kItemPreview));
  }
  return eventNotHandledErr;
}

OSStatus ProxyCursorWindowEventHandler(EventHandlerCallRef, EventRef event, void*) {
  WindowRef window = nullptr;
  GetEventParameter(event, kEventParamWindowRef, typeWindowRef, nullptr, sizeof window, nullptr, &window);
  StandbyCursorForTarvelGUI(window, Button());
  return eventNotHandledErr;
}

void InstallProxyCursorWindowEventHandler(WindowRef window, QemZReply* reply) {
  // Made once and shared by every window the handler is installed on, so it is never disposed.
  static EventHandlerUPP const handler = NewEventHandlerUPP(ProxyCursorWindowEventHandler);
  install(window, reply, handler, UInt32(std::size(kProxyCursorEvents)), kProxyCursorEvents);
}

void InstallProxyResizeWindowEventHandler(WindowRef window, QemZReply* reply) {
  static EventHandlerUPP const handler = NewEventHandlerUPP(ProxyResizeWindowEventHandler);
  install(window, reply, handler, UInt32(std::size(kProxyResizeEvents)), kProxyResizeEvents);
  // The limit is taken from the layout at this moment, so the preview item must already be in the
  // window at its starting place.
  limitWindowSize(window);
}

bool CursorInTarvelItem(WindowRef window, int16 item) {
  Rect bounds{}, content{};
  if (!GetTarvelItemRect(window, item, &bounds) || GetWindowBounds(window, kWindowContentRgn, &content)) return false;
  Point mouse{};
  GetGlobalMouse(&mouse);
  // The mouse is global and the item's bounds are relative to the content area: with the content's
  // left edge at 100, a mouse at 150 gives 50.
  int32 h = mouse.h - content.left, v = mouse.v - content.top;
  return h >= bounds.left && h <= bounds.right && v >= bounds.top && v <= bounds.bottom;
}

void StandbyCursorForTarvelGUI(WindowRef window, bool buttonDown) {
  // A window behind another leaves the cursor alone; a null window, as when the event carried
  // none, also ends here.
  if (!window || window != ActiveNonFloatingWindow()) return;
  if (CursorInTarvelItem(window, kItemPreview))
    SetThemeCursor(buttonDown ? kThemeClosedHandCursor : kThemePointingHandCursor);
  else
    SetThemeCursor(kThemeArrowCursor);
}
