// Storing shaded pixels: document classes, grey output, layer-mode alpha
// rules, the preview's checkerboard and mask, and off-screen targets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/Storage.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "render/PixelOutput.h"
#include "tests/support/PlanetRender.h"
#include "tests/support/RenderInstance.h"

namespace {

// Runs the pixel writer against a 16 x 16 document held in plain vectors. The constructor sizes
// zeroed source and output buffers for the given mode, depth and plane count and points the filter
// record and globals at them. A test then adjusts the record or settings, calls put to store one
// shaded pixel, and reads the result back through sample. Settings must therefore be changed
// before put. The record keeps raw pointers into out and in, so neither vector may be resized
// afterwards.
struct Output {
  Output(int16 mode, int32 depth, int16 planes) : r(16, 16, mode, depth) {
    r.record.planes = planes;
    r.record.inLoPlane = 0;
    r.record.inHiPlane = int16(planes - 1);
    sampleBytes = depth / 8;
    out.assign(size_t(16) * 16 * planes * sampleBytes, 0);
    in.assign(out.size(), 0);
    r.record.outData = out.data();
    r.record.inData = in.data();
    r.record.outRowBytes = r.record.inRowBytes = 16 * planes * sampleBytes;
    r.globals.lastColumn = 15;
    r.globals.firstRow = 0;
    r.globals.lastRow = 15;
  }
  // The defaults, opacity 0 and coverage 1, let tests that don't concern alpha or blending leave
  // both out.
  void put(int32 x, int32 row, float red, float green, float blue, float opacity = 0, float coverage = 1) {
    float pixel[4] = {red, green, blue, 1.0f};
    PixelOutputExtras extras{opacity, coverage};
    Output_a_Pixel_core(x, row, pixel, &r.globals, &extras);
  }
  // The index counts samples, not pixels or bytes: row * 16 * planes + x * planes + plane.
  double sample(size_t index) const { return SampleValue(out.data() + index * size_t(sampleBytes), sampleBytes * 8); }
  RenderInstance r;
  int sampleBytes;
  std::vector<uint8> out, in;
};

}  // namespace

TEST(PixelOutput, FullWhiteInEveryClass) {
  struct Case {
    int16 mode;
    int32 depth;
    double value;
  } cases[] = {{plugInModeRGBColor, 8, 255}, {plugInModeRGB48, 16, 32768}, {plugInModeRGB96, 32, 1.0}};
  for (const Case& c : cases) {
    Output o(c.mode, c.depth, 4);
    o.r.record.filterCase = filterCaseEditTransparencyNoSelection;
    // Four planes with three layer planes make the fourth sample the transparency.
    o.r.record.outLayerPlanes = 3;
    o.r.settings().layerMode = layerLitMap;
    o.put(0, 0, 1, 1, 1);
    // The loop includes the alpha sample: it must be full in the lit-map layer even though put
    // passes opacity 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(o.sample(i), c.value) << c.depth << " sample " << i;
  }
}

TEST(PixelOutput, GreyOutputAndClamping) {
  Output grey(plugInModeGrayScale, 8, 1);
  grey.put(3, 0, 1.0f, 0.5f, 0.0f);
  // Green 0.5 becomes 127 by truncation, so the sum is 38685 and the grey 151. Blue is 0 here, so
  // its weight is not exercised.
  EXPECT_EQ(grey.sample(3), (77 * 255 + 150 * 127) >> 8);
  Output floats(plugInModeGray32, 32, 1);
  floats.put(0, 0, 2.0f, 2.0f, 2.0f);
  EXPECT_NEAR(floats.sample(0), 2.0 * 255 * 0.003921568627451, 1e-5) << "floats are never clamped";
  // x beyond the row is clamped onto its last pixel.
  Output wide(plugInModeRGBColor, 8, 3);
  wide.put(99, 0, 1, 0, 0);
  // Sample 45 is the red of pixel 15, the last in the row.
  EXPECT_EQ(wide.sample(15 * 3), 255);
}

TEST(PixelOutput, CompositeOverTheSourceAndWithItsOwnAlpha) {
  Output o(plugInModeRGBColor, 8, 3);
  o.r.settings().layerMode = layerComposite;
  for (int i = 0; i < 3; ++i) o.in[i] = 200;
  o.put(0, 0, 40 / 255.0f, 0, 0, 0, 0.5f);
  // Coverage 0.5 leaves half of the source's 200, and the planet's 40 is added unscaled: 140 in
  // red, 100 in the others.
  EXPECT_EQ(o.sample(0), 40 + 100);
  EXPECT_EQ(o.sample(1), 100);

  // With editable transparency the composite carries its opacity as alpha;
  // 32-bit documents keep full alpha and are not laid over the source.
  struct Case {
    int16 mode;
    int32 depth;
    double alpha, grey;
  } cases[] = {{plugInModeRGB48, 16, 8192, 16384}, {plugInModeRGB96, 32, 1.0, 0.5}};
  for (const Case& c : cases) {
    Output transparent(c.mode, c.depth, 4);
    transparent.r.settings().layerMode = layerComposite;
    transparent.r.record.filterCase = filterCaseEditTransparencyWithSelection;
    transparent.r.record.outLayerPlanes = 3;
    transparent.put(0, 0, 0.5f, 0.5f, 0.5f, 0.25f, 0.25f);
    EXPECT_EQ(transparent.sample(3), c.alpha) << c.depth;
    // The colour is stored at its full 0.5, not multiplied by the 0.25 opacity or coverage.
    EXPECT_EQ(transparent.sample(0), c.grey) << c.depth;
  }
}

TEST(PixelOutput, PreviewShowsTheCheckerboardWhereNothingIsSelected) {
  for (int32 depth : {8, 16, 32}) {
    int16 mode = depth == 8 ? plugInModeRGBColor : depth == 16 ? plugInModeRGB48 : plugInModeRGB96;
    Output o(mode, depth, 3);
    o.r.settings().renderMode = renderDialogPreview;
    std::vector<uint8> mask(16 * 16, 0);
    for (int32 x = 0; x < 16; ++x) mask[size_t(1) * 16 + size_t(x)] = 255;  // row 1 selected
    o.r.record.haveMask = true;
    o.r.record.maskData = mask.data();
    o.r.record.maskRowBytes = 16;
    o.r.globals.maskFirstRow = 0;
    o.r.globals.maskLastRow = 15;
    // 16-bit previews weigh the checkerboard by 255/256 even where nothing is selected.
    double light = depth == 8 ? 255 : depth == 16 ? (255 * 32640) >> 8 : 1.0;
    double dark = depth == 8 ? 204 : depth == 16 ? (255 * 26112) >> 8 : 0.8;
    // Columns 2 and 9 fall on squares of different shade, and row 0 has mask 0, so the planet's
    // 0.5 must not show in either.
    o.put(2, 0, 0.5f, 0.5f, 0.5f);
    o.put(9, 0, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(o.sample(2 * 3), light) << depth;
    EXPECT_NEAR(o.sample(9 * 3), dark, 1e-6) << depth;
    o.put(2, 1, 0.5f, 0.5f, 0.5f);
    double planet = depth == 8 ? 127 : depth == 16 ? (255 * 16384) >> 8 : 0.5;
    // Skipping 16 * 3 samples reaches row 1, the only selected row.
    EXPECT_NEAR(o.sample(16 * 3 + 2 * 3), planet, 1e-6) << "a selected pixel shows the planet, " << depth;
  }
}

TEST(PixelOutput, PreviewAlphaWeighsTheMixAndStaysOpaque) {
  // Composite layer at opacity 0.25 on a layer with editable transparency:
  // the planet's alpha (63 or 8192) weighs the planet over the checkerboard,
  // and the preview's alpha sample is full.
  struct Case {
    int16 mode;
    int32 depth;
    // At 8 bits the weights 193 and 63 add to 256, so red stays 255. At 16 bits 192 and 63 add to
    // 255, giving 32544 instead of 32768.
    double alpha, red;
  } cases[] = {{plugInModeRGBColor, 8, 255, ((256 - 63) * 255 + 63 * 255) >> 8},
               {plugInModeRGB48, 16, 32768, ((255 - 63) * 32640 + 63 * 32768) >> 8}};
  for (const Case& c : cases) {
    Output o(c.mode, c.depth, 4);
    o.r.settings().renderMode = renderDialogPreview;
    o.r.settings().layerMode = layerComposite;
    o.r.record.filterCase = filterCaseEditTransparencyNoSelection;
    o.r.record.outLayerPlanes = 3;
    o.put(0, 0, 1.0f, 0.0f, 0.0f, 0.25f);
    EXPECT_EQ(o.sample(3), c.alpha) << c.depth;
    EXPECT_EQ(o.sample(0), c.red) << c.depth;
    // The planet has no green, so only the light square's share remains: 192 at 8 bits, 24480 at
    // 16.
    double green = c.depth == 8 ? ((256 - 63) * 255) >> 8 : ((255 - 63) * 32640) >> 8;
    EXPECT_EQ(o.sample(1), green) << c.depth;
  }
}

TEST(PixelOutput, OffScreenTargets) {
  Output o(plugInModeRGB96, 32, 3);
  o.r.settings().renderMode = renderIntoPyramid;
  PyramidDescriptor target{};
  InitPyramidProcs(&target, &o.r.globals);
  ASSERT_TRUE(TryToAllocatePyramid_new(&target, 16, 16, kPyrColor32bit, kPyrEdgeClamp));
  // In this render mode the pixel goes to the target pyramid, so the target must be allocated and
  // attached before put, and the result is read from its tiles instead of through sample.
  o.r.storage->targetPyramid = &target;
  o.put(4, 5, 0.25f, 1.0f, 0.0f);
  int32 c[4];
  get_pyramid_sample_pointColorcall(4, 5, &target, 0, &c[0], &c[1], &c[2], &c[3]);
  // The square root of 0.25 is 0.5, and 127.5 truncates to 127.
  EXPECT_EQ(c[0], 127) << "floats into bytes: the square root times 255";
  EXPECT_EQ(c[1], 255);
  EXPECT_EQ(c[2], 0);
  DisposePyramidData(&target);
}
