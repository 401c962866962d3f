// The preview's three zoom buttons, the per-item usable flags behind the
// dialog's active and inactive controls, and the mapping of a click in the
// preview to the planet's centre.
//
// Zoom divisors run from 1 (100 %) to Globals.maxProxyScale, the divisor at
// which the whole image fits the preview; a host that cannot sample keeps
// every zoom button inactive and the divisor at 1. Item 34 carries the
// current percentage as its title. A click maps through the proxy's corner
// in the view, the divisor and the pan offsets to full-size image pixels.
// Nothing here renders: the refresh flag asks the command handler to.
#pragma once

#include "core/Globals.h"

constexpr int16 kItemZoomIn = 32;
constexpr int16 kItemZoomOut = 33;
constexpr int16 kItemZoomPercent = 34;

// The zoom commands (items 32, 33, 34); any other item only sets the cursor.
void Handle3Zoomers(Globals* globals, WindowRef window, int16 item, bool* refresh);
// Usable flags, activity and item 34's title brought up to date.
void FixZoomers(WindowRef window, Globals* globals);
// FixZoomers while TParameters.zoomersDirty is set.
void MaybeFixZoomers(WindowRef window, Globals* globals);

// Every item usable.
void MakeEverythingUsable(Globals* globals);
// Activates the item's control when it is usable, deactivates it otherwise.
void fixlite(int16 item, WindowRef window, Globals* globals);
// The output-layer popup made unusable for 32-bit float documents.
void SetGlueHilite(WindowRef window, Globals* globals);

// A click at point (view coordinates of item) becomes the planet's centre.
void HandleClickInTarvelProxy(WindowRef window, int16 item, Globals* globals, HIPoint point, bool flag);
// The proxy picture's top-left corner within the item (the picture is
// drawn centred when smaller than the item).
void FindProxyDisplayCorner(WindowRef window, int16 item, int32* x0, int32* y0, const Globals* globals);
// The clicked image point and the centre from the corner and the click.
void NoReallyHandleProxyClick(int32 x0, int32 y0, HIPoint point, bool flag, Globals* globals);
