// The dialog preview's proxy: geometry, requests and the whole-area render.
//
// Inside the dialog the planet is rendered on a proxy, a zoomed-out (or, at
// factor 1, full-size) part of the filter area that the host delivers at a
// sampling rate into one input and one output buffer. This component sets
// the preview area up when the dialog opens, picks the default zoom factor,
// requests the proxy for a zoom factor and pan position, keeps the pan in
// range and the visible centre in place across zooms, renders the proxy
// whole, and saves the host request state around off-screen renders. It
// does not draw: showing the proxy is PreviewDisplay's.
#pragma once

#include "core/Globals.h"

// The host request state saved around an off-screen render, held by the caller.
struct StateStructure {
  Rect inRect;
  Rect outRect;
  Rect maskRect;
  int32 zoomFactor;
  int32 currentRow;
  int32 panX;
  int32 panY;
  int32 renderMode;
};

// Sets the preview up when the dialog opens: the preview area from item 18
// of window, the default factor, the first proxy request; shows the window.
void PreviewMechanicsSetup(WindowRef window, Globals* globals);

// True when the host supplies both advance-state and display-pixels.
bool uses_previews(const Globals* globals);
// False only when the host supplies advance-state, display-pixels and sampling.
bool HostIsIncapableOfZooming(const Globals* globals);

// The largest area the preview can show: itemRect inset by 4, no larger
// than the filter area; written back to itemRect and copied to outRect.
void DetermineBiggestProxyRect(Globals* globals, const Rect* filterRect, Rect* itemRect, Rect* outRect);
// The smallest integer divisor at which the whole filter area fits areaRect;
// areaRect becomes the filter rect divided by it. *factor is 1 when the
// host cannot zoom; Globals.defaultProxyScale keeps the computed value.
void CalcDefaultProxyScaleFactor(const Rect* filterRect, Rect* areaRect, int32* factor, Globals* globals);

// Requests the proxy for a zoom factor at the current pan offsets and, when
// the host delivers it, makes the working area the proxy's size.
void SetUpFilterRecordForProxy(Globals* globals, int32 factor);
// Keeps the pan offsets within 0 .. factor x (zoomed-out size - preview size).
void ClampProxyOffsets(Globals* globals, int32 factor);
// New pan offsets that keep the centre of the visible part across a zoom.
void PreserveProxyCentering(Globals* globals, int32 oldFactor, int32 newFactor);

// Renders the preview (the proxy the host delivered), row by row, drawn as it goes.
void DoPreviewFiltration(Globals* globals);
// Allocates and prepares, then renders the whole proxy.
void CommenceMonolithic(Globals* globals);
// Renders every row of the working area while no result is set.
void DriveMonolithically(Globals* globals);

void PushRectAndPreviewState(StateStructure* state, Globals* globals);
// Copies the saved fields back, nothing more (a layer render of an export).
void PutBackRectAndPreviewFields(const StateStructure* state, Globals* globals);
// Puts the state back; in the dialog preview the proxy is requested again.
void PopRectAndPreviewState(const StateStructure* state, Globals* globals);
