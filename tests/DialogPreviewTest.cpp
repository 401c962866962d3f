// The dialog preview's proxy geometry, its 8-bit conversions for display,
// the source over a checkerboard, and pyramid pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/Storage.h"
#include "platform/quickdraw/QDPictures.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "pyramids/PyramidPictures.h"
#include "render/DialogPreview.h"
#include "render/PreviewDisplay.h"
#include "tests/support/PlanetRender.h"
#include "tests/support/PreviewRun.h"
#include "tests/support/RenderInstance.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

// Satisfies the host's advanceState callback by reporting success without touching any buffer. The
// geometry tests can therefore read the rectangles and rates a setup left in the record, with no
// pixels behind them.
OSErr deliverNothing() { return noErr; }

// The pixels and rectangles of every display-pixels call, as 8-bit samples.
struct Displayed {
  PSPixelMap map;
  VRect source;
  std::vector<uint8> samples;  // the source rectangle's rows, rowBytes apart
};
// The display callback is a plain function pointer and can't capture a test's local, so it records
// here. The vector outlives a test, so a test that counts calls has to clear it first.
std::vector<Displayed> displayed;

// Copies the samples during the call, since the caller may free its conversion block as soon as
// this returns. The saved map keeps the old baseAddr, so afterwards read samples and don't follow
// that pointer.
OSErr recordDisplay(const PSPixelMap* map, const VRect* source, int32, int32, void*) {
  Displayed d{*map, *source, {}};
  for (int32 row = source->top; row < source->bottom; ++row) {
    // Rows are counted from the map's own top: with bounds.top 1, source row 1 starts at offset 0.
    // Whole rows are copied, whatever the source's left and right are.
    const auto* p = static_cast<const uint8*>(map->baseAddr) + size_t(row - map->bounds.top) * size_t(map->rowBytes);
    d.samples.insert(d.samples.end(), p, p + map->rowBytes);
  }
  displayed.push_back(d);
  return noErr;
}

// A host that delivers proxies, samples and displays: the filter area 1000
// x 600 at the document's top-left, the preview item 408 x 308.
struct ProxyHost : RenderInstance {
  ProxyHost() : RenderInstance(1000, 600) {
    // A Rect lists top, left, bottom, right, so this is 600 rows by 1000 columns.
    record.filterRect = Rect{0, 0, 600, 1000};
    record.advanceState = &deliverNothing;
    record.displayPixels = &recordDisplay;
    record.samplingSupport = 1;
    record.planes = 3;
    Rect item{0, 0, 308, 408};
    // Runs last because it reads the filter rectangle set above. The tests expect the item to lose
    // 8 pixels each way, 408 x 308 giving 400 x 300.
    DetermineBiggestProxyRect(&globals, &record.filterRect, &item, &globals.biggestProxyRect);
  }
};

TEST(ProxyGeometry, DefaultFactorFitsTheWholeArea) {
  ProxyHost h;
  EXPECT_EQ(h.globals.biggestProxyRect.right - h.globals.biggestProxyRect.left, 400);
  EXPECT_EQ(h.globals.biggestProxyRect.bottom - h.globals.biggestProxyRect.top, 300);
  Rect area = h.globals.biggestProxyRect;
  int32 factor = 0;
  // The area goes in as the space available and comes out as the size of the scaled image. 1000 /
  // 400 is 2.5 and 600 / 300 is 2; the larger, rounded up, gives 3, and the area becomes 1000 / 3
  // = 333 by 600 / 3 = 200.
  CalcDefaultProxyScaleFactor(&h.record.filterRect, &area, &factor, &h.globals);
  EXPECT_EQ(factor, 3);
  EXPECT_EQ(h.globals.defaultProxyScale, 3);
  EXPECT_EQ(area.right - area.left, 333);
  EXPECT_EQ(area.bottom - area.top, 200);

  // A host that cannot sample gets factor 1 and keeps the computed scale.
  h.record.samplingSupport = 0;
  // The call above shrank the area to 333 x 200, so it starts again from the full preview.
  area = h.globals.biggestProxyRect;
  CalcDefaultProxyScaleFactor(&h.record.filterRect, &area, &factor, &h.globals);
  EXPECT_EQ(factor, 1);
  EXPECT_EQ(h.globals.defaultProxyScale, 3);

  // A filter area smaller than the preview gives factor 1.
  Rect small{0, 0, 100, 200};
  Rect smallArea = h.globals.biggestProxyRect;
  h.record.samplingSupport = 1;
  CalcDefaultProxyScaleFactor(&small, &smallArea, &factor, &h.globals);
  EXPECT_EQ(factor, 1);
}

TEST(ProxyGeometry, APreviewOfNoPixelsDividesByNothing) {
  ProxyHost h;
  // Items of 8 x 8 and of 1 x 2 pixels have nothing left once the 8-pixel margin is taken off. The
  // factor must then come from a size of at least one pixel: the longer side, 1000, over 1 gives
  // 1000.
  for (Rect item : {Rect{10, 10, 18, 18}, Rect{10, 10, 12, 11}}) {
    Rect area{};
    DetermineBiggestProxyRect(&h.globals, &h.record.filterRect, &item, &area);
    int32 factor = 0;
    CalcDefaultProxyScaleFactor(&h.record.filterRect, &area, &factor, &h.globals);
    EXPECT_EQ(factor, 1000) << "the whole area shrinks to a pixel";
  }
}

TEST(ProxyGeometry, RequestsAtAPanAndTheirLimits) {
  ProxyHost h;
  TParameters& p = h.settings();
  p.panX = 300;
  p.panY = 150;
  SetUpFilterRecordForProxy(&h.globals, 1);
  // A reference, not a copy: the checks after the second setup read that setup's values through
  // it.
  const FilterRecord& r = h.record;
  EXPECT_EQ(r.inRect.top, 150);
  EXPECT_EQ(r.inRect.left, 300);
  EXPECT_EQ(r.inRect.bottom, 450);
  EXPECT_EQ(r.inRect.right, 700);
  EXPECT_EQ(r.outRect.top, 0);
  EXPECT_EQ(r.outRect.left, 0);
  EXPECT_EQ(r.outRect.bottom, 300);
  EXPECT_EQ(r.outRect.right, 400);
  EXPECT_EQ(r.maskRect.top, r.inRect.top);
  // Rates are 16.16 fixed point, so 0x10000 is 1.0 and the 0x30000 below is 3.0.
  EXPECT_EQ(r.inputRate, 0x10000);
  EXPECT_EQ(r.maskRate, 0x10000);
  EXPECT_EQ(h.globals.areaWidth, 400);
  EXPECT_EQ(h.globals.areaHeight, 300);

  p.panX = p.panY = 0;
  SetUpFilterRecordForProxy(&h.globals, 3);
  EXPECT_EQ(r.inRect.right - r.inRect.left, 333);
  EXPECT_EQ(r.inRect.bottom - r.inRect.top, 200);
  EXPECT_EQ(r.inputRate, 0x30000);
  EXPECT_EQ(p.zoomFactor, 3);

  struct Limit {
    // mostX and mostY are the pan expected after clamping. At factor 1 the room is 1000 - 400 =
    // 600 across and 600 - 300 = 300 down; at factor 3 the 333 x 200 proxy fits whole, which
    // leaves 0. Negative pans rise to 0, and 99 at factor 2 is within its limit and stays.
    int32 factor, panX, panY, mostX, mostY;
  } limits[] = {{1, 5000, 5000, 600, 300}, {3, 5000, 5000, 0, 0}, {1, -20, -1, 0, 0}, {2, 99, 0, 99, 0}};
  for (const Limit& l : limits) {
    p.panX = l.panX;
    p.panY = l.panY;
    ClampProxyOffsets(&h.globals, l.factor);
    EXPECT_EQ(p.panX, l.mostX) << "factor " << l.factor;
    EXPECT_EQ(p.panY, l.mostY) << "factor " << l.factor;
  }
}

TEST(ProxyGeometry, ZoomingInKeepsTheCentre) {
  ProxyHost h;
  TParameters& p = h.settings();
  p.panX = 0;
  p.panY = 0;
  SetUpFilterRecordForProxy(&h.globals, 3);
  // Copied by value, because the next setup overwrites the record's rectangle.
  const Rect before = h.record.inRect;
  // inRect is in scaled pixels, so its middle times the factor is a place in the full-size image:
  // (0 + 333) * 3 / 2 = 499.5 across and 200 * 3 / 2 = 300 down.
  double centreX = (before.left + before.right) * 3 / 2.0, centreY = (before.top + before.bottom) * 3 / 2.0;
  // Changes the pan, which the setup after it turns into a rectangle, so the order matters. The
  // pan is in full-size pixels: at factor 2 the 400-pixel view spans 800 of them, and 499.5 - 400
  // gives 99. Down, 300 rows span all 600, so the pan stays 0.
  PreserveProxyCentering(&h.globals, 3, 2);
  SetUpFilterRecordForProxy(&h.globals, 2);
  const Rect after = h.record.inRect;
  // The tolerance of 2 covers what is lost when the pan is cut to a whole number and divided by
  // the factor.
  EXPECT_NEAR((after.left + after.right) * 2 / 2.0, centreX, 2.0);
  EXPECT_NEAR((after.top + after.bottom) * 2 / 2.0, centreY, 2.0);
  EXPECT_EQ(p.panX, 99);
  EXPECT_EQ(p.panY, 0);
}

TEST(ProxyGeometry, AnAdvanceStateErrorLeavesTheWorkingArea) {
  ProxyHost h;
  h.record.advanceState = [] { return OSErr(-50); };
  // An arbitrary width set beforehand, so that a write to the working area after the failed call
  // would show.
  h.globals.areaWidth = 7;
  SetUpFilterRecordForProxy(&h.globals, 3);
  EXPECT_EQ(h.globals.result, -50);
  EXPECT_EQ(h.globals.areaWidth, 7);
}

TEST(PreviewDisplay, DeepSamplesShowAsBytes) {
  struct Case {
    int16 mode;
    int32 depth;
  };
  const uint16 sixteen[] = {32767, 32768, 256, 0, 65535, 127};
  // These bytes match a division by 128 capped at 255: 256 gives 2, 127 gives 0, and 32768, which
  // would give 256, is held at 255.
  const uint8 sixteenShown[] = {255, 255, 2, 0, 255, 0};
  const float floats[] = {1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), -1.0f, 2.0f, 0.0f};
  // Floats are clamped to 0 to 1 and scaled by 255 with the fraction dropped, so 0.5 gives 127.
  // NaN has to come out as 0.
  const uint8 floatsShown[] = {255, 127, 0, 0, 255, 0};
  for (Case c : {Case{plugInModeRGB48, 16}, Case{plugInModeRGB96, 32}}) {
    RenderInstance r(2, 3, c.mode, c.depth);
    r.record.displayPixels = &recordDisplay;
    size_t buffersBefore = r.suite.liveBuffers();
    // A map of 3 rows of 2 RGB pixels; rows 1 and 2 are shown.
    std::vector<uint8> pixels(size_t(3) * 6 * size_t(c.depth / 8), 0);
    // A row holds 2 x 3 = 6 samples, so index 6 + i fills row 1. The other rows stay zero, and a
    // conversion that started at the wrong row would show zeros.
    for (int i = 0; i < 6; ++i) {
      if (c.depth == 16)
        std::memcpy(&pixels[size_t(6 + i) * 2], &sixteen[i], 2);
      else
        std::memcpy(&pixels[size_t(6 + i) * 4], &floats[i], 4);
    }
    PSPixelMap map{1, VRect{0, 0, 3, 2}, c.mode, 6 * (c.depth / 8), 3, 1, pixels.data(), nullptr, nullptr};
    // A VRect also lists top, left, bottom, right, and its bottom is exclusive: this strip is row
    // 1 alone, both columns.
    VRect strip{1, 0, 2, 2};
    // Drops what an earlier pass of the loop or another test recorded.
    displayed.clear();
    MultiDepthDisplayPixels(&r.globals, &map, &strip, 10, 20);
    ASSERT_EQ(displayed.size(), 1u) << c.depth;
    const Displayed& d = displayed[0];
    EXPECT_EQ(d.map.imageMode, plugInModeRGBColor);
    EXPECT_EQ(d.map.rowBytes, 6);
    EXPECT_EQ(d.map.bounds.top, 1) << "the copy describes only the converted rows";
    EXPECT_EQ(d.map.bounds.bottom, 2);
    const uint8* expected = c.depth == 16 ? sixteenShown : floatsShown;
    EXPECT_EQ(d.samples, std::vector<uint8>(expected, expected + 6)) << c.depth;
    EXPECT_EQ(r.suite.liveBuffers(), buffersBefore) << "the conversion block is given back";
  }
}

// A proxy of 16 x 16 pixels with the source in its input, for compositing.
struct SourceProxy : RenderInstance {
  // Lays input and output out alike, with interleaved planes and no row padding: four 32-bit
  // planes make rows of 16 * 4 * 4 = 256 bytes.
  SourceProxy(int16 mode, int32 depth, int16 planes, bool transparency)
      : RenderInstance(16, 16, mode, depth), sampleBytes(depth / 8) {
    record.planes = planes;
    record.inLoPlane = record.outLoPlane = 0;
    record.inHiPlane = record.outHiPlane = int16(planes - 1);
    record.inRect = record.outRect = Rect{0, 0, 16, 16};
    record.inRowBytes = record.outRowBytes = 16 * planes * sampleBytes;
    in.assign(size_t(16) * size_t(record.inRowBytes), 0);
    out.assign(in.size(), 0);
    // The record points into the two vectors, so they must not be resized after this, nor the
    // struct copied.
    record.inData = in.data();
    record.outData = out.data();
    if (transparency) {
      record.filterCase = filterCaseEditTransparencyNoSelection;
      record.outTransparencyMask = 1;
      // The last plane is the alpha and the ones before it are the layer's colours: with 4 planes,
      // 3 colours and alpha at plane 3.
      record.inLayerPlanes = record.outLayerPlanes = int16(planes - 1);
    }
    settings().renderMode = renderDialogPreview;
    globals.firstRow = 0;
    // The last row and column are inclusive, hence 15 for 16 pixels.
    globals.lastRow = globals.lastColumn = 15;
  }
  void setIn(int32 x, int32 y, int32 plane, double v) { put(in.data(), x, y, plane, v); }
  // Returns the stored value unscaled: up to 255 in 8-bit, 32768 for full in 16-bit, 1.0 in
  // 32-bit. memcpy avoids reading a uint16 or float through a byte pointer.
  double outAt(int32 x, int32 y, int32 plane) const {
    const uint8* a = out.data() + size_t(y) * size_t(record.outRowBytes) +
                     size_t(x * record.planes + plane) * size_t(sampleBytes);
    if (sampleBytes == 1) return *a;
    if (sampleBytes == 2) {
      uint16 v;
      std::memcpy(&v, a, 2);
      return v;
    }
    float v;
    std::memcpy(&v, a, 4);
    return v;
  }
  // Takes its row step from the input's rowBytes, which the constructor makes equal to the
  // output's.
  void put(uint8* base, int32 x, int32 y, int32 plane, double v) {
    uint8* a = base + size_t(y) * size_t(record.inRowBytes) + size_t(x * record.planes + plane) * size_t(sampleBytes);
    if (sampleBytes == 1) {
      *a = uint8(v);
    } else if (sampleBytes == 2) {
      auto s = uint16(v);
      std::memcpy(a, &s, 2);
    } else {
      auto s = float(v);
      std::memcpy(a, &s, 4);
    }
  }
  int32 sampleBytes;
  std::vector<uint8> in, out;
};

TEST(PreviewDisplay, SourceOverTheCheckerboard) {
  // No selection: an 8-bit source shows as it is.
  SourceProxy flat(plugInModeRGBColor, 8, 3, false);
  for (int32 y = 0; y < 16; ++y)
    for (int32 x = 0; x < 16; ++x)
      for (int32 c = 0; c < 3; ++c) flat.setIn(x, y, c, (x * 16 + y + c * 50) % 256);
  DuplicateSource(&flat.globals);
  EXPECT_EQ(flat.out, flat.in);

  // Mask 0: the checkerboard, light 255 and dark 204 in squares of 8.
  SourceProxy masked(plugInModeRGBColor, 8, 3, false);
  std::vector<uint8> mask(256, 0);
  masked.record.haveMask = 1;
  masked.record.maskData = mask.data();
  masked.record.maskRowBytes = 16;
  DuplicateSource(&masked.globals);
  // A square is light where x / 8 + y / 8 is even: (0, 0) and (8, 8) are light, (8, 0) and (3, 12)
  // dark.
  EXPECT_EQ(masked.outAt(0, 0, 0), 255);
  EXPECT_EQ(masked.outAt(8, 0, 1), 204);
  EXPECT_EQ(masked.outAt(8, 8, 2), 255);
  EXPECT_EQ(masked.outAt(3, 12, 0), 204);

  // Editable transparency, source alpha 0: checkerboard, alpha plane full.
  struct Case {
    int16 mode;
    int32 depth;
    double light, dark, fullAlpha;
  } cases[] = {{plugInModeRGBColor, 8, 255, 204, 255},
               {plugInModeRGB48, 16, (255 * 32640) >> 8, (255 * 26112) >> 8, 32768},
               {plugInModeRGB96, 32, 1.0, 0.8, 0.0}};
  for (const Case& c : cases) {
    SourceProxy clear(c.mode, c.depth, 4, true);
    // Gives row 0 some colour while its alpha stays 0, so source colour leaking through would
    // alter the board.
    for (int32 x = 0; x < 16; ++x) clear.setIn(x, 0, 0, c.depth == 32 ? 0.5 : 100);
    DuplicateSource(&clear.globals);
    EXPECT_NEAR(clear.outAt(0, 0, 0), c.light, 1e-6) << c.depth;
    EXPECT_NEAR(clear.outAt(9, 0, 0), c.dark, 1e-6) << c.depth;
    EXPECT_NEAR(clear.outAt(0, 0, 3), c.fullAlpha, 1e-6) << c.depth;
  }

  // Opaque 16-bit and 32-bit sources weigh the source fully (255/256 in 16-bit).
  SourceProxy deep(plugInModeRGB48, 16, 3, false);
  deep.setIn(0, 0, 0, 32768);
  DuplicateSource(&deep.globals);
  // 32768 * 255 >> 8 is 32640, just short of full.
  EXPECT_EQ(deep.outAt(0, 0, 0), (255 * 32768) >> 8);
  SourceProxy floats(plugInModeRGB96, 32, 3, false);
  // Pixel (9, 0) lies on a dark square of 0.8, so any share of the board would move the result off
  // 0.25.
  floats.setIn(9, 0, 1, 0.25);
  DuplicateSource(&floats.globals);
  EXPECT_NEAR(floats.outAt(9, 0, 1), 0.25, 1e-6);
}

TEST(PyramidPictures, PlaybackPaintsThePyramid) {
  RenderInstance r(4, 4);
  PyramidDescriptor pyramid{};
  InitPyramidProcs(&pyramid, &r.globals);
  ASSERT_TRUE(TryToAllocatePyramid_new(&pyramid, 3, 2, kPyrColor32bit, kPyrEdgeClamp));
  for (int32 y = 0; y < 2; ++y)
    for (int32 x = 0; x < 3; ++x) set_pyramid_sample_point4(x, y, &pyramid, 0, 40 * x, 100 + y, 7, 255);
  PicHandle picture = MakePictFromPyr(&pyramid, 0);
  ASSERT_NE(picture, nullptr);
  Rect frame;
  QDGetPictureBounds(picture, &frame);
  EXPECT_EQ(frame.right, 3);
  EXPECT_EQ(frame.bottom, 2);

  // Played back into a recording: one pixel rectangle per pixel, column by
  // column, in the pyramid's colours.
  std::vector<PaintedRect> painted;
  // Static so that the recorder, a lambda without captures, can reach it.
  static std::vector<PaintedRect>* sink;
  sink = &painted;
  SetPaintRecorder([](const PaintedRect& p) { sink->push_back(p); });
  DrawPicture(picture, &frame);
  // Must come before painted goes out of scope, or a later paint would write through a dangling
  // pointer.
  SetPaintRecorder(nullptr);
  ASSERT_EQ(painted.size(), 6u);
  for (size_t i = 0; i < painted.size(); ++i) {
    // With two rows to a column, i = 3 is x 1, y 1. Its red of 40 becomes 40 << 8 = 10240, as
    // QuickDraw colours have 16 bits a channel.
    int32 x = int32(i) / 2, y = int32(i) % 2;
    EXPECT_EQ(painted[i].rect.left, x);
    EXPECT_EQ(painted[i].rect.top, y);
    EXPECT_EQ(painted[i].rect.right, x + 1);
    EXPECT_EQ(painted[i].color.red, (40 * x) << 8);
    EXPECT_EQ(painted[i].color.green, (100 + y) << 8);
    EXPECT_EQ(painted[i].color.blue, 7 << 8);
  }
  KillPicture(picture);
  // The count is for live pictures in general, so one left over from elsewhere in the same process
  // would fail this too.
  EXPECT_EQ(LivePictureCount(), 0);
  EXPECT_EQ(MakePictFromPyr(nullptr, 0), nullptr) << "no pyramid, no picture";
  DisposePyramidData(&pyramid);
}

class PreviewRender : public ToolboxTest {};

TEST_F(PreviewRender, AtFactorOneThePreviewIsTheFinalRender) {
  PreviewRequest request;  // 300 x 200: smaller than the 400 x 300 preview area
  request.options.hostSig = FourCC("KESM");
  PreviewResult r = RenderPreview(request);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.factor, 1);
  ASSERT_EQ(r.preview.width, 300);
  ASSERT_EQ(r.preview.height, 200);
  // At factor 1 a preview pixel is a document pixel, so the samples must agree exactly, not just
  // closely.
  EXPECT_EQ(r.preview.samples, r.final.samples);
  SaveForViewing(r.window, "preview-window");
  SaveForViewing(r.preview, "preview-proxy");
}

TEST_F(PreviewRender, StripsCoverEveryRowOnceAtEveryRowOrEvery100th) {
  struct Case {
    OSType host;
    int32 width, height;
    size_t calls;
  } cases[] = {{FourCC("KESM"), 300, 200, 199}, {FourCC("8BIM"), 1000, 600, 2}, {FourCC("8ELE"), 300, 250, 2}};
  for (const Case& c : cases) {
    PreviewRequest request;
    request.width = c.width;
    request.height = c.height;
    request.options.hostSig = c.host;
    request.renders = 2;  // the second render starts from an empty view again
    PreviewResult r = RenderPreview(request);
    ASSERT_EQ(r.result, 0) << c.host;
    ASSERT_EQ(r.calls.size(), c.calls) << c.host;
    // The proxy is centred in the 400 x 300 area of the view at (24, 24).
    int32 w = r.preview.width, h = r.preview.height;
    // A 333 x 200 proxy starts at row 24 + 50 = 74 and column 24 + 67 / 2 = 57, the odd pixel
    // going to the right margin.
    int32 top = 24 + (300 - h) / 2, left = 24 + (400 - w) / 2;
    // The row the next strip must start at. Matching it call by call rules out both gaps and
    // overlaps.
    int32 next = 0;
    for (const DisplayCall& call : r.calls) {
      EXPECT_EQ(call.sourceRect.top, next) << c.host;
      EXPECT_GT(call.sourceRect.bottom, call.sourceRect.top);
      EXPECT_LE(call.sourceRect.bottom, h);
      EXPECT_EQ(call.sourceRect.left, 0);
      EXPECT_EQ(call.sourceRect.right, w) << "never wider than the proxy";
      EXPECT_GE(call.sourceRect.top, call.bounds.top) << "the strip lies in the map";
      EXPECT_LE(call.sourceRect.bottom, call.bounds.bottom);
      EXPECT_EQ(call.destinationRow, top + call.sourceRect.top);
      EXPECT_EQ(call.destinationColumn, left);
      next = call.sourceRect.bottom;
    }
    // Every row before the last: that one comes with the view's redraw.
    EXPECT_EQ(next, c.host == FourCC("KESM") ? h - 1 : 199) << c.host;
  }
}

TEST_F(PreviewRender, TheWindowShowsTheDrawnRowsCentredOnWhite) {
  PreviewRequest request;
  request.width = 1000;
  request.height = 600;
  request.options.hostSig = FourCC("KESM");
  request.settings = [](TParameters& p) { p.layerMode = 1; };
  PreviewResult r = RenderPreview(request);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.factor, 3);
  ASSERT_EQ(r.preview.width, 333);
  ASSERT_EQ(r.preview.height, 200);
  int32 top = 24 + 50, left = 24 + (400 - 333) / 2;
  // Row 198 is the last one the strips draw in a 200-row proxy, so the samples stop there.
  for (int32 y : {0, 57, 198})
    for (int32 x : {0, 100, 332})
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(*r.window.sampleAddress(left + x, top + y, c), *r.preview.sampleAddress(x, y, c)) << x << "," << y;
  // White margins above the proxy and beside it, inside the view.
  EXPECT_EQ(*r.window.sampleAddress(left + 10, top - 3, 0), 255);
  // Column 54 is left of the proxy's first column, 57, but still inside the view, which starts at
  // 24.
  EXPECT_EQ(*r.window.sampleAddress(left - 3, top + 100, 1), 255);
  SaveForViewing(r.window, "preview-window-factor3");
}

}  // namespace
