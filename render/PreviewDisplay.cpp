/*
 * Draws the dialog preview through the host's display callback and fills the proxy with the source
 * over a checkerboard. While a preview renders, control runs from MaybeUpdateProgressivePreview
 * through Xarvox, which sets the port, to Xarvox_core, which works out the strip of new rows and
 * passes it to MultiDepthDisplayPixels. Storage.previewRowsShown links the calls of one render: it
 * counts the rows already drawn, and nothing here sets it back to 0. DuplicateSource works apart
 * from this path and writes into the proxy's own output buffer.
 */
#include "render/PreviewDisplay.h"

#include <algorithm>
#include <cstring>

#include "core/HostSuites.h"
#include "core/PortFlush.h"
#include "core/RobustMemory.h"
#include "core/Storage.h"
#include "platform/toolbox/Windows.h"
#include "pyramids/PixelAccess.h"
#include "render/DialogPreview.h"
#include "render/DocumentClass.h"
#include "render/SelectionMask.h"
#include "windows/DialogItems.h"

namespace {

constexpr int16 kPreviewItem = 18;
constexpr int32 kSparseDrawingRows = 100;  // image editors that draw slowly see every 100th row

// 32768 needs its own case: shifted by 7 it gives 256, which would wrap to 0 in a byte. Below it
// the shift is enough: 16384 gives 128 and 32767 gives 255.
int32 sixteenToByte(uint16 v) { return v >= 32768 ? 255 : v >> 7; }

// Converts rows first..last-1 of map (samples of sampleBytes each) into one
// byte per sample in block, row after row at rowBytes / sampleBytes.
void convertRows(const PSPixelMap& map, int32 first, int32 last, int32 sampleBytes, uint8* block) {
  // Counts the samples of all planes and any padding at the row's end, so the output rows keep an
  // even spacing.
  int32 samples = map.rowBytes / sampleBytes;
  for (int32 row = first; row < last; ++row) {
    // baseAddr points at row bounds.top; a row above that would wrap in the size_t conversion.
    const auto* source = static_cast<const uint8*>(map.baseAddr) + size_t(row - map.bounds.top) * size_t(map.rowBytes);
    uint8* out = block + size_t(row - first) * size_t(samples);
    for (int32 i = 0; i < samples; ++i) {
      if (sampleBytes == 2) {
        uint16 v;
        std::memcpy(&v, source + size_t(i) * 2, sizeof v);
        out[i] = uint8(sixteenToByte(v));
      } else {
        float v;
        std::memcpy(&v, source + size_t(i) * 4, sizeof v);
        out[i] = uint8(make8from32f(v));
      }
    }
  }
}

int32 eightBitMode(int32 mode) {
  switch (mode) {
    case plugInModeRGB48:
    case plugInModeRGB96: return plugInModeRGBColor;
    case plugInModeGray16:
    case plugInModeGray32: return plugInModeGrayScale;
    default: return mode;
  }
}

// Rectangles that do not meet give a bottom above the top or a right before the left, which
// emptyVRect then reports.
VRect intersection(const VRect& a, const VRect& b) {
  return VRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
               std::min(a.right, b.right)};
}

bool emptyVRect(const VRect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The toolbox rectangle holds 16-bit coordinates, so the arguments must fit that range. A margin
// of no height or width is skipped.
void paintWhite(int32 top, int32 left, int32 bottom, int32 right) {
  if (bottom <= top || right <= left) return;
  Rect strip{int16(top), int16(left), int16(bottom), int16(right)};
  EraseRect(&strip);
}

}  // namespace

// A host without the procedure also yields noErr, so the result does not tell whether anything was
// drawn.
OSErr HostDisplayPixels(DisplayPixelsProc displayPixels, const PSPixelMap* map, const VRect* rect, int32 dstRow,
                        int32 dstCol, void* platformContext) {
  return displayPixels ? displayPixels(map, rect, dstRow, dstCol, platformContext) : noErr;
}

void MultiDepthDisplayPixels(Globals* globals, const PSPixelMap* map, const VRect* rect, int32 dstRow, int32 dstCol) {
  const FilterRecord* r = globals->filterRecord;
  PSPixelMap copy = *map;
  // A map with left and right exchanged would otherwise have an empty intersection with the
  // rectangle asked for.
  if (copy.bounds.right < copy.bounds.left) std::swap(copy.bounds.left, copy.bounds.right);
  // Only the rows asked for are converted, and the copy describes exactly
  // them: its bounds and its block agree.
  VRect shown = intersection(*rect, copy.bounds);
  if (emptyVRect(shown) || !copy.baseAddr || !r->displayPixels) return;
  DocumentClass documentClass = DocumentClassOf(r);
  int32 sampleBytes = documentClass == DocumentClass::sixteenBit ? 2 : documentClass == DocumentClass::eightBit ? 1 : 4;
  void* block = nullptr;
  BufferID blockHandle = nullptr;
  // 8-bit maps go to the host straight from their own memory; deeper ones need a converted block,
  // and if it cannot be had nothing is drawn.
  if (sampleBytes > 1) {
    // The new row length is the sample count, one byte each: 2400 bytes of 16-bit samples become
    // 1200.
    int32 rowBytes = copy.rowBytes / sampleBytes;
    block = RobustNewPtr(std::max(1, (shown.bottom - shown.top) * rowBytes), &blockHandle, r->bufferProcs);
    if (!block) return;
    convertRows(copy, shown.top, shown.bottom, sampleBytes, static_cast<uint8*>(block));
    // The block begins at row shown.top, so the bounds must begin there too. Left and right stay,
    // because whole rows were converted.
    copy.bounds.top = shown.top;
    copy.bounds.bottom = shown.bottom;
    copy.imageMode = eightBitMode(copy.imageMode);
    copy.rowBytes = rowBytes;
    copy.baseAddr = block;
  }
  HostDisplayPixels(r->displayPixels, &copy, &shown, dstRow, dstCol, r->platformData);
  if (block) RobustDisposePtr(&block, &blockHandle, r->bufferProcs);
}

void MaybeUpdateProgressivePreview(Globals* globals, int32 row) {
  if (!uses_previews(globals) || ParametersOf(globals)->renderMode != renderDialogPreview) return;
  OSType host = globals->filterRecord->hostSig;
  bool sparse = host == FourCC("8BIM") || host == FourCC("8ELE");
  // Rows 99, 199, 299 and so on pass. The call for row 99 draws the rows before it, and the one
  // for row 199 continues from row 99.
  if (sparse && row % kSparseDrawingRows != kSparseDrawingRows - 1) return;
  Xarvox(globals, row, kPreviewItem);
}

void Xarvox(Globals* globals, int32 row, int16 item) {
  if (!globals) return;
  Rect bounds;
  if (!GetTarvelItemRect(globals->dialogWindow, item, &bounds)) return;
  // The caller's port is put back at the end, so drawing from inside the render leaves the current
  // port as it was.
  GrafPtr previous = nullptr;
  GetPort(&previous);
  SetPort(GetWindowPort(globals->dialogWindow));
  Xarvox_core(globals, row, bounds);
  SetPort(previous);
}

void Xarvox_core(Globals* globals, int32 row, Rect itemBounds) {
  const FilterRecord* r = globals->filterRecord;
  Storage* s = globals->storage;
  if (!s) return;
  const Rect& o = r->outRect;
  int32 oh = o.bottom - o.top, ow = o.right - o.left;
  int32 top = itemBounds.top, left = itemBounds.left, bottom = itemBounds.bottom, right = itemBounds.right;
  // A proxy smaller than the view is centred, with white margins.
  if (oh < bottom - top) {
    // The halving rounds down, so an odd pixel goes to the bottom margin: 201 view rows and 100
    // proxy rows leave 50 above and 51 below.
    int32 t = top + (bottom - top - oh) / 2;
    // Margins are painted on row 0 only. No finished row exists yet, so the strip below comes out
    // empty and that call draws no pixels.
    if (row == 0) {
      paintWhite(top, left, t, right);
      paintWhite(t + oh, left, bottom, right);
    }
    top = t;
    bottom = t + oh;
  }
  if (ow < right - left) {
    int32 l = left + (right - left - ow) / 2;
    if (row == 0) {
      paintWhite(top, left, bottom, l);
      paintWhite(top, l + ow, bottom, right);
    }
    left = l;
    right = l + ow;
  }
  GrafPtr port = nullptr;
  GetPort(&port);
  Rect view{int16(top), int16(left), int16(bottom), int16(right)};
  // Until a first strip has been drawn the whole proxy area is flushed; later calls flush just the
  // strip they drew.
  if (s->previewRowsShown == 0) FlushRect(port, &view);
  int32 ih = bottom - top, iw = right - left;
  // A proxy larger than the view shows its middle part, no more of it.
  int32 firstShown = o.top + std::max(0, (oh - ih) / 2);
  int32 shownLeft = o.left + std::max(0, (ow - iw) / 2);
  int32 shown = s->previewRowsShown;
  // Starts after the rows already shown and stops at the proxy's or the view's end, so no row is
  // drawn twice in a render.
  VRect strip{std::max<int32>(o.top, firstShown + shown), shownLeft,
              std::min({int32(o.bottom), firstShown + row, firstShown + ih}), shownLeft + std::min(iw, ow)};
  if (emptyVRect(strip)) return;
  // The column and plane steps are already those of 8-bit samples, one byte per plane, while the
  // row bytes are the proxy's own. MultiDepthDisplayPixels therefore converts the row bytes but
  // leaves the steps alone.
  PSPixelMap map{1, VRect{o.top, o.left, o.bottom, o.right}, r->imageMode, r->outRowBytes,
                 r->outHiPlane - r->outLoPlane + 1, 1, r->outData, nullptr, nullptr};
  int32 dstRow = top + shown;
  // Stored relative to firstShown, the same origin the next call adds it to. A new render must
  // start from 0, or its first rows would be taken as drawn.
  s->previewRowsShown = strip.bottom - firstShown;
  MultiDepthDisplayPixels(globals, &map, &strip, dstRow, left);
  Rect drawn{int16(dstRow), int16(left), int16(dstRow + strip.bottom - strip.top),
             int16(left + strip.right - strip.left)};
  FlushRect(port, &drawn);
}

namespace {

// One pixel of the source over the checkerboard, by the document's class.
struct Compositor {
  DocumentClass documentClass;
  int32 sampleBytes;
  bool colour;        // RGB: three channels; else the first only
  bool transparency;  // the output has an editable transparency plane
  int32 inPlanes, outPlanes, inAlphaIndex, outAlphaIndex;

  double load(const uint8* base, int32 index) const { return LoadHostSample(base, index, sampleBytes); }
  void store(uint8* base, int32 index, double value) const { StoreHostSample(base, index, sampleBytes, float(value)); }

  void composite(const uint8* in, uint8* out, int32 mask, bool light) const {
    int32 channels = colour ? 3 : 1;
    // A source with fewer than three planes has its first sample repeated in the three colour
    // channels.
    bool greySource = inPlanes < 3;
    if (documentClass == DocumentClass::thirtyTwoBit) {
      double weight = mask * 0.003921568627451;
      if (transparency) weight *= load(in, inAlphaIndex);
      double checker = light ? 1.0 : 0.8;
      for (int32 c = 0; c < channels; ++c)
        store(out, c, (1 - weight) * checker + weight * load(in, greySource ? 0 : c));
      if (transparency) store(out, outAlphaIndex, weight);
      return;
    }
    bool eightBit = documentClass == DocumentClass::eightBit;
    // Stretches 0..255 to 0..256 so that the shift by 8 is exact at both ends: mask 255 becomes
    // 256 and returns the source value, mask 0 returns the checker.
    int32 weight = eightBit && mask > 127 ? mask + 1 : mask;
    // Full alpha is 255 in 8 bits and 32768 in 16 bits, hence the different shifts.
    if (transparency) weight = (weight * int32(load(in, inAlphaIndex))) >> (eightBit ? 8 : 15);
    int32 base = eightBit ? 256 : 255;
    // The 16-bit shades are the 8-bit ones times 128: 255 gives 32640 and 204 gives 26112.
    int32 checker = eightBit ? (light ? 255 : 204) : (light ? 32640 : 26112);
    for (int32 c = 0; c < channels; ++c) {
      auto v = int32(load(in, greySource ? 0 : c));
      store(out, c, ((base - weight) * checker + weight * v) >> 8);
    }
    // The checkerboard is already mixed into the colour, so the pixel is written as fully opaque.
    if (transparency) store(out, outAlphaIndex, eightBit ? 255 : 32768);
  }
};

Compositor compositorFor(const FilterRecord* r) {
  DocumentClass documentClass = DocumentClassOf(r);
  int32 sampleBytes = documentClass == DocumentClass::eightBit ? 1 : documentClass == DocumentClass::sixteenBit ? 2 : 4;
  bool colour = r->imageMode == plugInModeRGBColor || r->imageMode == plugInModeRGB48 || r->imageMode == plugInModeRGB96;
  bool transparency = r->outTransparencyMask != 0 && EditableTransparency(r);
  // The alpha indices are the counts of layer planes, which makes alpha the plane right after
  // them: with three colour planes it is index 3.
  return Compositor{documentClass, sampleBytes,     colour, transparency, r->inHiPlane - r->inLoPlane + 1,
                    r->planes,     r->inLayerPlanes, r->outLayerPlanes};
}

}  // namespace

void DuplicateSource(Globals* globals) {
  globals->maskFirstRow = globals->firstRow;
  globals->maskLastRow = globals->lastRow;
  const Rect& in = globals->filterRecord->inRect;
  // Runs over the input's height; DuplicateSource1Line drops rows that the output does not have.
  for (int32 row = 0; row < in.bottom - in.top; ++row) {
    globals->shadingRow = row;
    DuplicateSource1Line(globals);
  }
}

void DuplicateSource1Line(Globals* globals) {
  const FilterRecord* r = globals->filterRecord;
  const TParameters* p = ParametersOf(globals);
  if (!p || p->renderMode != renderDialogPreview || !r->inData || !r->outData) return;
  int32 y = globals->shadingRow;
  // Input and output may differ in size, and only the part common to both is touched.
  int32 width = std::min(r->outRect.right - r->outRect.left, r->inRect.right - r->inRect.left);
  int32 height = std::min(r->outRect.bottom - r->outRect.top, r->inRect.bottom - r->inRect.top);
  if (y < 0 || y >= height) return;
  Compositor c = compositorFor(r);
  // The samples read and written stay inside each pixel: the alpha planes
  // must lie within the pixel's planes.
  if (c.transparency && (c.inAlphaIndex >= c.inPlanes || c.outAlphaIndex >= c.outPlanes)) c.transparency = false;
  const auto* in = static_cast<const uint8*>(r->inData) + size_t(y) * size_t(r->inRowBytes);
  auto* out = static_cast<uint8*>(r->outData) + size_t(y) * size_t(r->outRowBytes);
  size_t inStep = size_t(c.inPlanes) * size_t(c.sampleBytes), outStep = size_t(c.outPlanes) * size_t(c.sampleBytes);
  for (int32 x = 0; x < width; ++x) {
    int32 mask = fetchMaskTruly_Always8(x, y, globals);
    // Bit 3 of x ^ y changes every 8 pixels, giving 8 x 8 squares: (0, 0) is light, (8, 0) dark
    // and (8, 8) light again.
    c.composite(in + size_t(x) * inStep, out + size_t(x) * outStep, mask, ((x ^ y) & 8) == 0);
  }
}
