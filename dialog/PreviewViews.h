// The preview view "com.mordavine.proxy" (dialog item 18) and its variant
// "com.mordavine.pyramidview": plain event handlers on the base view class,
// registered only while the main dialog is up.
//
// The preview shows the host's output buffer (the rendered proxy), centred
// when smaller than the view and cut to its middle when larger; a drag pans
// the proxy (only when zoomed in beyond the whole-image scale) and shows the
// unfiltered source meanwhile; a click without movement sets the planet's
// centre and sends the view's own command (18), so the dialog re-renders.
// The track answers handled with no part, so the click is never sent twice.
// The pyramid variant draws only its frame. Each view keeps a
// ProxyViewData, freed when the view goes; the Globals pointer is read
// again from the 'GLOB' property at every draw and track.
#pragma once

#include "core/Globals.h"

OSStatus RegisterTheExampleCustomView(HIObjectClassRef* classRef);
OSStatus RegisterThePyramidViewCustomView(HIObjectClassRef* classRef);

OSStatus CustomSpotViewHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
OSStatus CustomPyramidViewHandler(EventHandlerCallRef callRef, EventRef event, void* userData);

// Draws the host's output buffer into view through the host's display-pixels.
void ShowOutputBufferWithinTarvelHiView(HIViewRef view, Globals* globals);
// After a pan or a resize: the proxy requested again for the current zoom
// and filled with the unfiltered source, the view redrawn.
void ResetProxyAndRepaintUnfiltered(Globals* globals, HIViewRef view);

