/*
 * Keeps the preview's zoom divisor, the state of its buttons and the mapping of clicks in step
 * through the settings and Storage. A zoom command stores a new divisor, adjusts the pan, sets up
 * the filter record again and marks zoomersDirty; MaybeFixZoomers later turns that mark into
 * usable flags, control activity and a title, and clears it. A click runs from the picture's
 * corner through divisor and pan to an image point, which is stored as the planet's centre in
 * fractions of the image size.
 */
#include "dialog/ZoomButtons.h"

#include <cmath>
#include <cstdio>

#include "core/Storage.h"
#include "dialog/ControlAssociations.h"
#include "dialog/PreviewWindowHandlers.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "render/DialogPreview.h"
#include "windows/DialogItems.h"

namespace {

constexpr int16 kImageModeRGB96 = 16;
constexpr int16 kImageModeGray32 = 17;

void updateCursor(WindowRef window) { StandbyCursorForTarvelGUI(window, Button()); }

void setUsable(Globals* globals, int16 item, bool usable) {
  if (globals->storage && item >= 0 && item < kDialogItemCount) globals->storage->itemUsable[item] = usable ? 1 : 0;
}

// The new divisor for a zoom item; the old one when the item changes nothing.
int32 zoomedDivisor(const Globals* globals, int16 item, int32 divisor) {
  // A larger divisor means a smaller picture, so zooming out adds one up to maxProxyScale and
  // zooming in subtracts one down to 1. The percentage item takes the default branch and goes
  // straight to 1.
  switch (item) {
    case kItemZoomOut: return divisor >= globals->maxProxyScale ? divisor : divisor + 1;
    case kItemZoomIn: return divisor < 2 ? divisor : divisor - 1;
    default: return 1;
  }
}

// A picture dimension centred in the item's: the offset of the picture.
int32 centringOffset(int32 itemSize, int32 pictureSize) {
  // An item 200 wide with a picture 150 wide gives 25; a picture as large as the item or larger
  // starts at 0, so the offset is not negative.
  return pictureSize < itemSize ? (itemSize - pictureSize) / 2 : 0;
}

// The image point along one axis, held to int32 so the conversion stays defined.
int32 imagePoint(float fromCorner, int32 divisor, int32 pan) {
  // The pan is added after scaling because it counts full-size pixels: 40 pixels from the corner
  // at divisor 3 with a pan of 10 gives 130.
  float point = fromCorner * float(divisor) + float(pan);
  if (!std::isfinite(point)) return 0;
  // The limit 2147483520 is the largest float below 2^31; a float cannot hold 2147483647 exactly
  // and would round it up out of range.
  return int32(std::trunc(std::fmin(std::fmax(point, -2147483520.0f), 2147483520.0f)));
}

}  // namespace

void Handle3Zoomers(Globals* globals, WindowRef window, int16 item, bool* refresh) {
  TParameters* p = ParametersOf(globals);
  if (!p || HostIsIncapableOfZooming(globals)) return;
  bool zoomItem = item == kItemZoomIn || item == kItemZoomOut || item == kItemZoomPercent;
  int32 old = p->zoomFactor, divisor = zoomItem ? zoomedDivisor(globals, item, old) : old;
  // Zooming in or out at its limit ends here without a refresh, while the percentage item goes on
  // even when the divisor is already 1.
  if (!zoomItem || (item != kItemZoomPercent && divisor == old)) {
    updateCursor(window);
    return;
  }
  PreserveProxyCentering(globals, old, divisor);
  p->zoomFactor = divisor;
  // This must follow PreserveProxyCentering, so that at the largest divisor zero replaces whatever
  // pan that call left.
  if (item == kItemZoomOut && divisor >= globals->maxProxyScale) p->panX = p->panY = 0;
  SetUpFilterRecordForProxy(globals, divisor);
  p->zoomersDirty = 1;
  *refresh = true;
  updateCursor(window);
}

void FixZoomers(WindowRef window, Globals* globals) {
  TParameters* p = ParametersOf(globals);
  if (!p) return;
  int32 divisor = p->zoomFactor;
  bool canZoom = !HostIsIncapableOfZooming(globals);
  setUsable(globals, kItemZoomOut, canZoom && divisor < globals->maxProxyScale);
  setUsable(globals, kItemZoomIn, canZoom && divisor > 1);
  // The percentage button stays active at 100 % as long as other divisors exist; it goes inactive
  // there only when 1 is the sole choice.
  setUsable(globals, kItemZoomPercent, canZoom && !(divisor == 1 && globals->maxProxyScale == 1));
  for (int16 item : {kItemZoomOut, kItemZoomIn, kItemZoomPercent}) fixlite(item, window, globals);
  if (divisor >= 1) {
    char title[16];
    // Integer division drops the fraction, so divisor 3 shows 33%; the test above keeps a zero
    // divisor out.
    std::snprintf(title, sizeof title, "%d%%", int(100 / divisor));
    SetControlTitleTarvelCString(GetTarvelItem(window, kItemZoomPercent), title);
  }
  p->zoomersDirty = 0;
}

void MaybeFixZoomers(WindowRef window, Globals* globals) {
  const TParameters* p = ParametersOf(globals);
  if (p && p->zoomersDirty == 1) FixZoomers(window, globals);
}

void MakeEverythingUsable(Globals* globals) {
  if (!globals->storage) return;
  for (int32& usable : globals->storage->itemUsable) usable = 1;
}

void fixlite(int16 item, WindowRef window, Globals* globals) {
  ControlRef control = GetTarvelItem(window, item);
  if (!control || !globals->storage || item < 0 || item >= kDialogItemCount) return;
  if (globals->storage->itemUsable[item] == 1)
    ActivateControl(control);
  else
    DeactivateControl(control);
}

void SetGlueHilite(WindowRef window, Globals* globals) {
  const FilterRecord* record = globals->filterRecord;
  if (!record) return;
  // Any one of the three signs, either image mode or a depth of 32, is enough to go on and disable
  // the popup.
  if (record->imageMode != kImageModeRGB96 && record->imageMode != kImageModeGray32 && record->depth != 32) return;
  setUsable(globals, kItemLayerPopup, false);
  fixlite(kItemLayerPopup, window, globals);
}

void HandleClickInTarvelProxy(WindowRef window, int16 item, Globals* globals, HIPoint point, bool flag) {
  int32 x0 = 0, y0 = 0;
  FindProxyDisplayCorner(window, item, &x0, &y0, globals);
  NoReallyHandleProxyClick(x0, y0, point, flag, globals);
}

void FindProxyDisplayCorner(WindowRef window, int16 item, int32* x0, int32* y0, const Globals* globals) {
  *x0 = *y0 = 0;
  Rect r{};
  if (!globals || !globals->filterRecord || !GetTarvelItemRect(window, item, &r)) return;
  const Rect& out = globals->filterRecord->outRect;
  *x0 = centringOffset(r.right - r.left, out.right - out.left);
  *y0 = centringOffset(r.bottom - r.top, out.bottom - out.top);
}

void NoReallyHandleProxyClick(int32 x0, int32 y0, HIPoint point, bool, Globals* globals) {
  TParameters* p = globals ? ParametersOf(globals) : nullptr;
  if (!p) return;
  p->clickPointX = imagePoint(float(point.x) - float(x0), p->zoomFactor, p->panX);
  p->clickPointY = imagePoint(float(point.y) - float(y0), p->zoomFactor, p->panY);
  int32 width = globals->imageRect.right - globals->imageRect.left;
  int32 height = globals->imageRect.bottom - globals->imageRect.top;
  // The centre is a fraction of the image: point 130 in a width of 520 gives 0.25. An empty
  // dimension keeps the previous centre and avoids a division by zero.
  if (width > 0) p->planetCenterX = float(p->clickPointX) * (1.0f / float(width));
  if (height > 0) p->planetCenterY = float(p->clickPointY) * (1.0f / float(height));
}
