/*
 * Chooses which part of the filter area the preview shows, asks the host for it and renders it to
 * the end in one call. The pan offsets are in full-size pixels relative to the filter area, while
 * inRect is in pixels already divided by the zoom factor, so most of the arithmetic converts
 * between the two. Setup fixes biggestProxyRect first, because both the request and the pan limits
 * depend on it. A zoom change computes new pan offsets from the old inRect before
 * SetUpFilterRecordForProxy overwrites that rectangle.
 */
#include "render/DialogPreview.h"

#include <algorithm>

#include "core/HostSuites.h"
#include "core/Storage.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "render/RenderPreparation.h"
#include "render/RowStep.h"
#include "render/ShadingPipeline.h"
#include "windows/DialogItems.h"

namespace {

constexpr int16 kPreviewItem = 18;
constexpr int16 kProxyInset = 4;

int32 widthOf(const Rect& r) { return r.right - r.left; }
int32 heightOf(const Rect& r) { return r.bottom - r.top; }

// Every side divided by factor, truncating.
Rect dividedBy(Rect r, int32 factor) {
  return Rect{int16(r.top / factor), int16(r.left / factor), int16(r.bottom / factor), int16(r.right / factor)};
}

// Every side multiplied by factor, in 32-bit arithmetic; the sides of a
// proxy times its factor stay within the 16-bit filter area.
Rect timesFactor(Rect r, int32 factor) {
  return Rect{int16(r.top * factor), int16(r.left * factor), int16(r.bottom * factor), int16(r.right * factor)};
}

// Keeps the size and changes only the position; the arguments are left then top, the reverse of
// Rect's field order.
Rect movedTo(Rect r, int32 left, int32 top) {
  return Rect{int16(top), int16(left), int16(top + heightOf(r)), int16(left + widthOf(r))};
}

// The visible part of the filter area at factor, before the cut to the preview's size.
Rect proxyInRect(const Globals* g, int32 factor) {
  const FilterRecord* r = g->filterRecord;
  const TParameters* p = ParametersOf(g);
  const Rect& f = r->filterRect;
  auto across = [&](int32 side) { return int16(std::clamp<int32>(side + p->panX, f.left, f.right)); };
  auto down = [&](int32 side) { return int16(std::clamp<int32>(side + p->panY, f.top, f.bottom)); };
  // Sides are panned and clamped at full size, then divided, then cut to the preview. For a filter
  // area 0 to 1000 wide, panX 200, factor 2 and a preview 300 wide, the sides 200 and 1000 become
  // 100 and 500, and the cut leaves 100 to 400.
  Rect in = dividedBy(Rect{down(f.top), across(f.left), down(f.bottom), across(f.right)}, factor);
  const Rect& biggest = g->biggestProxyRect;
  if (widthOf(in) > widthOf(biggest)) in.right = int16(in.left + widthOf(biggest));
  if (heightOf(in) > heightOf(biggest)) in.bottom = int16(in.top + heightOf(biggest));
  return in;
}

}  // namespace

bool uses_previews(const Globals* globals) {
  const FilterRecord* r = globals->filterRecord;
  return r && r->advanceState && r->displayPixels;
}

bool HostIsIncapableOfZooming(const Globals* globals) {
  return !uses_previews(globals) || globals->filterRecord->samplingSupport == 0;
}

void PreviewMechanicsSetup(WindowRef window, Globals* globals) {
  FilterRecord* r = globals->filterRecord;
  TParameters* p = ParametersOf(globals);
  GetTarvelItemRect(window, kPreviewItem, &globals->proxyRect);
  p->zoomersDirty = 0;
  p->panX = p->panY = 0;
  // The order matters: this call insets proxyRect in place and records biggestProxyRect, then the
  // scale calculation reads the inset rectangle and replaces it with the divided filter area.
  DetermineBiggestProxyRect(globals, &r->filterRect, &globals->proxyRect, &globals->biggestProxyRect);
  int32 factor = 1;
  CalcDefaultProxyScaleFactor(&r->filterRect, &globals->proxyRect, &factor, globals);
  p->panX = p->panY = 0;
  if (uses_previews(globals)) {
    SetUpFilterRecordForProxy(globals, factor);
    globals->previewShown = 1;
    // Read after the request, which sets zoomFactor to 1 when the host cannot sample.
    globals->maxProxyScale = p->zoomFactor;
    p->zoomersDirty = 1;
  } else {
    SetUpFilterRecordForProxy(globals, 1);
    // Runs after the request so that the working dimensions come from the whole filter area, not
    // from the inRect that was cut to the preview.
    CalcTemporaryDimensions(globals, &r->filterRect, 1);
    p->zoomFactor = 1;
    globals->maxProxyScale = 1;
  }
  ShowWindow(window);
  SetThemeCursor(kThemeArrowCursor);
}

void DetermineBiggestProxyRect(Globals*, const Rect* filterRect, Rect* itemRect, Rect* outRect) {
  Rect area = *itemRect;
  area.top = int16(area.top + kProxyInset);
  area.left = int16(area.left + kProxyInset);
  area.bottom = int16(area.bottom - kProxyInset);
  area.right = int16(area.right - kProxyInset);
  if (widthOf(area) > widthOf(*filterRect)) area.right = int16(area.left + widthOf(*filterRect));
  if (heightOf(area) > heightOf(*filterRect)) area.bottom = int16(area.top + heightOf(*filterRect));
  *itemRect = area;
  *outRect = area;
}

void CalcDefaultProxyScaleFactor(const Rect* filterRect, Rect* areaRect, int32* factor, Globals* globals) {
  int32 w = widthOf(*filterRect), h = heightOf(*filterRect);
  // An area of no pixels (a preview item of 8 pixels or less) counts as one
  // pixel: the divisor never reaches 0.
  int32 m = std::max(1, std::min(w, widthOf(*areaRect)));
  int32 n = std::max(1, std::min(h, heightOf(*areaRect)));
  // Both divisions round up, and the larger wins so that both directions fit. A 1000 by 600 filter
  // area in a 300 by 200 preview needs 4 and 3, so the scale is 4 and the area becomes 250 by 150.
  int32 scale = std::max({(w + m - 1) / m, (h + n - 1) / n, 1});
  *areaRect = dividedBy(*filterRect, scale);
  globals->defaultProxyScale = scale;
  *factor = HostIsIncapableOfZooming(globals) ? 1 : scale;
}

void SetUpFilterRecordForProxy(Globals* globals, int32 factor) {
  StopShading(globals);  // a render's threads read the rectangles and the working area
  FilterRecord* r = globals->filterRecord;
  TParameters* p = ParametersOf(globals);
  factor = std::max(factor, 1);
  if (HostIsIncapableOfZooming(globals)) p->zoomFactor = factor = 1;
  const Rect& area = r->filterRect;
  r->inRect = proxyInRect(globals, factor);
  // The output has the input's size but starts at the filter area's own top left corner, whatever
  // the pan.
  r->outRect = movedTo(r->inRect, area.left, area.top);
  r->maskRect = r->inRect;
  // For this host signature the zoomed-out mask is positioned by the pan alone, without the filter
  // area's origin. With filterRect.left 50, panX 200 and factor 2, inRect starts at 125 but
  // maskRect at 100.
  if (r->hostSig == FourCC("PSP8") && factor > 1) {
    r->maskRect = movedTo(r->maskRect, p->panX / factor, p->panY / factor);
  }
  // The sampling rate is 16.16 fixed point, so the factor goes into the upper half: 3 becomes
  // 0x30000.
  SetRequestFormat(r, Fixed(factor) << 16);
  RememberMaskRows(globals);
  if (Advanceable(globals)) globals->result = r->advanceState();
  // After a failed advance the working dimensions stay as they were, and the host's code remains
  // in result for the render to see.
  if (globals->result == resultOK) CalcTemporaryDimensions(globals, &r->inRect, factor);
}

void ClampProxyOffsets(Globals* globals, int32 factor) {
  TParameters* p = ParametersOf(globals);
  factor = std::max(factor, 1);
  Rect zoomed = dividedBy(globals->filterRecord->filterRect, factor);
  // The limit is in full-size pixels. A 1000 wide area at factor 2 is 500 wide, and a 300 wide
  // preview allows a pan of 2 * 200 = 400, at which inRect ends exactly at 500. An area that fits
  // gives 0.
  int32 mostX = std::max(0, factor * (widthOf(zoomed) - widthOf(globals->biggestProxyRect)));
  int32 mostY = std::max(0, factor * (heightOf(zoomed) - heightOf(globals->biggestProxyRect)));
  p->panX = std::clamp(p->panX, 0, mostX);
  p->panY = std::clamp(p->panY, 0, mostY);
}

void PreserveProxyCentering(Globals* globals, int32 oldFactor, int32 newFactor) {
  const FilterRecord* r = globals->filterRecord;
  TParameters* p = ParametersOf(globals);
  // inRect must still be the one requested at oldFactor. An inRect of 100 to 400 at factor 2
  // covers 200 to 800, centre 500; at factor 1 a 300 wide preview then starts at 350.
  Rect visible = timesFactor(r->inRect, std::max(oldFactor, 1));
  int32 centreX = (visible.left + visible.right) / 2, centreY = (visible.top + visible.bottom) / 2;
  // Moved to the origin first, so that multiplying scales only the size.
  Rect shown = timesFactor(movedTo(globals->biggestProxyRect, 0, 0), std::max(newFactor, 1));
  shown = movedTo(shown, centreX - widthOf(shown) / 2, centreY - heightOf(shown) / 2);
  p->panX = shown.left - r->filterRect.left;
  p->panY = shown.top - r->filterRect.top;
  ClampProxyOffsets(globals, newFactor);
}

void DoPreviewFiltration(Globals* globals) {
  if (globals->storage) globals->storage->previewRowsShown = 0;
  if (uses_previews(globals)) CommenceMonolithic(globals);
}

void CommenceMonolithic(Globals* globals) {
  MaybeAllocatePyramids(globals);
  globals->maskFirstRow = globals->firstRow;
  globals->maskLastRow = globals->lastRow;
  PrerollManipulation(globals);
  // Preparation reports failure through result, so it must be checked before rows are rendered.
  if (globals->result != resultOK) return;
  if (uses_previews(globals) && globals->filterRecord->inData) DriveMonolithically(globals);
}

void DriveMonolithically(Globals* globals) {
  if (globals->result != resultOK) {
    // No rows are left pending when a result was already set on entry.
    globals->moreRows = 0;
    return;
  }
  while (globals->moreRows && globals->result == resultOK) Manipulate1Line(globals);
}

// The braces fill StateStructure by position, so its field order must match this list.
void PushRectAndPreviewState(StateStructure* state, Globals* globals) {
  const FilterRecord* r = globals->filterRecord;
  const TParameters* p = ParametersOf(globals);
  *state = {r->inRect, r->outRect, r->maskRect, p->zoomFactor, globals->currentRow, p->panX, p->panY, p->renderMode};
}

void PutBackRectAndPreviewFields(const StateStructure* state, Globals* globals) {
  FilterRecord* r = globals->filterRecord;
  TParameters* p = ParametersOf(globals);
  r->inRect = state->inRect;
  r->outRect = state->outRect;
  r->maskRect = state->maskRect;
  p->zoomFactor = state->zoomFactor;
  globals->currentRow = state->currentRow;
  p->panX = state->panX;
  p->panY = state->panY;
  p->renderMode = state->renderMode;
}

void PopRectAndPreviewState(const StateStructure* state, Globals* globals) {
  PutBackRectAndPreviewFields(state, globals);
  // The request reads the pan offsets, so they are restored first. It then computes the rectangles
  // afresh and has the host deliver the proxy's pixels again.
  if (state->renderMode == renderDialogPreview) SetUpFilterRecordForProxy(globals, state->zoomFactor);
}
