// Shading on several threads gives the bytes of one thread: every layer at
// every depth, sphere and maps, with city lights (whose flicker comes from
// the platform's random numbers in scan order), clouds with hurricanes,
// craters and a light from the side so that a terminator crosses the rows.
// Bands of 4 to 9 rows make the rows above each band matter.
#include <gtest/gtest.h>

#include <string>

#include "core/TParameters.h"
#include "platform/cf/CFAbsoluteTime.h"
#include "tests/support/PlanetRender.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SanitizedSubset.h"

namespace {

constexpr int32_t kLastLayer = 14;

PlanetRequest everythingOn(int32_t layerMode, int depth, bool terrainImage) {
  PlanetRequest r;
  r.width = 96;
  r.height = 72;
  r.depth = depth;
  r.settings = [=](TParameters& p) {
    p.layerMode = layerMode;
    p.randomSeed = 1234;
    p.cityDensity = 100;
    p.craterCount = 60;
    p.hurricaneCount = 8;
    p.useTerrainImage = terrainImage ? 1 : 0;
    p.lightDirection[0] = 0.8f;
    p.lightDirection[1] = 0.3f;
    p.lightDirection[2] = 0.5f;
  };
  return r;
}

HostImage renderOn(const char* threads, const PlanetRequest& request) {
  ScopedEnv limit("KESMARA_THREADS", threads);
  int16_t result = -1;
  HostImage image = RenderPlanet(request, &result);
  EXPECT_EQ(result, 0) << threads << " threads";
  return image;
}

class ShadingThreads : public ::testing::Test {
 protected:
  // The flicker's random numbers are seeded from the clock at prepare.
  void SetUp() override { CFAbsoluteTimeFixForTesting(800000000.0); }
  void TearDown() override { CFAbsoluteTimeFixForTesting(std::nullopt); }
};

TEST_F(ShadingThreads, EveryLayerAndDepthGivesTheSameBytesOnAnyThreadCount) {
  const int depths[] = {8, 16, 32};
  const char* const threadCounts[] = {"2", "3", "8"};
  for (int32_t layer = 1; layer <= kLastLayer; ++layer)
    for (size_t d = 0; d < std::size(depths); ++d) {
      if (!RunsPairing(size_t(layer), d, std::size(depths))) continue;
      const int depth = depths[d];
      PlanetRequest request = everythingOn(layer, depth, false);
      HostImage one = renderOn("1", request);
      for (size_t t = 0; t < std::size(threadCounts); ++t) {
        if (!RunsPairing(size_t(layer) / std::size(depths), t, std::size(threadCounts))) continue;
        const char* threads = threadCounts[t];
        HostImage many = renderOn(threads, request);
        EXPECT_EQ(one.samples, many.samples)
            << LayerModeName(layer) << " at " << depth << " bits on " << threads << " threads";
      }
    }
}

// The terrain image (heights and ice fields from the picture), and a render
// of 7 rows: two bands, the second shorter.
TEST_F(ShadingThreads, TerrainImageAndShortRendersAgree) {
  for (int32_t layer : {layerNormal, layerHypsometric, layerOceanMask}) {
    PlanetRequest request = everythingOn(layer, 8, true);
    EXPECT_EQ(renderOn("1", request).samples, renderOn("8", request).samples) << LayerModeName(layer);
    PlanetRequest low = everythingOn(layer, 8, false);
    low.height = 7;
    EXPECT_EQ(renderOn("1", low).samples, renderOn("3", low).samples) << LayerModeName(layer) << " 7 rows";
  }
}

// City lights do burn in the test renders, so their flicker is exercised.
TEST_F(ShadingThreads, CityLightsBurnInTheTestRenders) {
  HostImage cities = renderOn("1", everythingOn(layerCities, 8, false));
  int32_t lit = 0;
  for (int32_t y = 0; y < cities.height; ++y)
    for (int32_t x = 0; x < cities.width; ++x) lit += SampleValue(cities.sampleAddress(x, y, 0), 8) > 0;
  EXPECT_GT(lit, 20);
}

}  // namespace
