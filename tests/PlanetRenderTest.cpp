// Whole renders through the substitute host: sphere and flat map at every
// depth, grey and RGB; repeatable to the byte; settings from damaged files
// render without fault. Set KESMARA_TEST_SAVE_DIR to look at the renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/support/PlanetRender.h"

namespace {

PlanetRequest request(const DocumentShape& shape, int32_t layerMode) {
  PlanetRequest r;
  r.width = 96;
  r.height = 72;
  r.depth = shape.depth;
  r.colour = shape.colour;
  r.settings = [layerMode](TParameters& p) { p.layerMode = layerMode; };
  return r;
}

double sampleAt(const HostImage& image, int32_t x, int32_t y, int plane) {
  return SampleValue(image.sampleAddress(x, y, plane), image.depth);
}

}  // namespace

TEST(PlanetRender, SphereAndMapAtEveryDepthRepeatExactly) {
  for (const DocumentShape& shape : kDocumentShapes)
    for (int32_t layerMode : {layerNormal, layerLitMap}) {
      int16_t result = -1;
      HostImage first = RenderPlanet(request(shape, layerMode), &result);
      ASSERT_EQ(result, 0) << shape.name;
      HostImage second = RenderPlanet(request(shape, layerMode));
      EXPECT_EQ(first.samples, second.samples) << shape.name << " layer " << layerMode;
      SaveForViewing(first, std::string(layerMode == layerNormal ? "sphere-" : "map-") + shape.name);
      // The sphere leaves its corners black; the lit map has day everywhere on one side.
      if (layerMode == layerNormal) {
        EXPECT_EQ(sampleAt(first, 0, 0, 0), 0.0) << shape.name;
      }
      double brightest = 0;
      for (int32_t y = 0; y < first.height; y += 3)
        for (int32_t x = 0; x < first.width; x += 3)
          brightest = std::max(brightest, sampleAt(first, x, y, first.colour ? 2 : 0));
      EXPECT_GT(brightest, 0.0) << shape.name << " layer " << layerMode << ": something is lit";
    }
}

// 16-bit samples are the 8-bit ones on the 32768 scale, within the 8-bit
// shading's three truncations.
TEST(PlanetRender, SixteenBitAgreesWithEightBit) {
  HostImage eight = RenderPlanet(request(kDocumentShapes[0], layerNormal));
  HostImage sixteen = RenderPlanet(request(kDocumentShapes[1], layerNormal));
  for (int32_t y = 0; y < eight.height; y += 2)
    for (int32_t x = 0; x < eight.width; x += 2)
      for (int plane = 0; plane < 3; ++plane)
        ASSERT_NEAR(sampleAt(sixteen, x, y, plane) * 255.0 / 32768.0, sampleAt(eight, x, y, plane), 3.0)
            << x << "," << y << " plane " << plane;
}

// Values that only a damaged file or a script can carry: the render ends
// normally (the sanitizer build checks that nothing overflows or strays).
TEST(PlanetRender, DamagedSettingsRenderWithoutFault) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::function<void(TParameters&)> damages[] = {
      [](TParameters& p) { p.randomSeed = std::numeric_limits<int32>::max(); },
      [](TParameters& p) { p.randomSeed = std::numeric_limits<int32>::min(); },
      [](TParameters& p) { p.planetAxis[1] = 5.0f; },
      [nan](TParameters& p) { p.planetAxis[0] = nan; },
      [](TParameters& p) { p.layerMode = 0; },
      [](TParameters& p) { p.layerMode = 99; },
      [](TParameters& p) { p.zoomFactor = 0; },
      [](TParameters& p) { p.zoomFactor = std::numeric_limits<int32>::max(); },
      [](TParameters& p) { p.planetSize = std::numeric_limits<int32>::max(); },
      [](TParameters& p) { p.hurricaneCount = std::numeric_limits<int32>::max(); },
      [](TParameters& p) { p.craterCount = std::numeric_limits<int32>::min(); },
      [](TParameters& p) { p.craterRadius = -40; },
      [](TParameters& p) { p.cloudSmoothness = std::numeric_limits<int32>::min(); },
      [](TParameters& p) { p.atmosphereThickness = -400; },
      [nan](TParameters& p) { p.planetCenterX = nan; p.planetCenterY = 1e30f; },
      [nan](TParameters& p) { p.lightDirection[2] = nan; },
      [](TParameters& p) { p.panX = std::numeric_limits<int32>::max(); p.layerMode = layerLitMap; },
  };
  int index = 0;
  for (auto& damage : damages) {
    PlanetRequest r = request(kDocumentShapes[0], layerNormal);
    r.width = 24;
    r.height = 20;
    r.settings = damage;
    int16_t result = -1;
    RenderPlanet(r, &result);
    EXPECT_EQ(result, 0) << "damage " << index++;
  }
}
