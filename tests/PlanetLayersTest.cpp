// Every output layer at every depth, grey and RGB, and the invariants that
// tie the layers to the settings. Set KESMARA_TEST_SAVE_DIR to look at them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/TParameters.h"
#include "tests/support/PlanetRender.h"
#include "tests/support/SanitizedSubset.h"

namespace {

PlanetRequest layerRequest(const DocumentShape& shape, int32_t layerMode, int32_t width = 160, int32_t height = 120) {
  PlanetRequest r;
  r.width = width;
  r.height = height;
  r.depth = shape.depth;
  r.colour = shape.colour;
  r.settings = [layerMode](TParameters& p) { p.layerMode = layerMode; };
  return r;
}

// FNV-1a 64 of the raw samples of each 160 x 120 render with the factory
// settings, pinned after looking at every one of them.
struct PinnedRender {
  int32_t mode;
  const char* shape;
  uint64_t hash;
};

constexpr PinnedRender kPinned[] = {
    {1, "rgb8", 0xD5D5BEA8D232841Eull},
    {1, "rgb16", 0x3BE0EF3B37DD7CB7ull},
    {1, "rgb32", 0x4F03CA86F85AC6FBull},
    {1, "grey8", 0xD5362E32D95CC3D2ull},
    {1, "grey16", 0xEA9C490749BEAA41ull},
    {1, "grey32", 0x725405BB0D5AADA7ull},
    {2, "rgb8", 0xD5D5BEA8D232841Eull},
    {2, "rgb16", 0x3BE0EF3B37DD7CB7ull},
    {2, "rgb32", 0x4F03CA86F85AC6FBull},
    {2, "grey8", 0xD5362E32D95CC3D2ull},
    {2, "grey16", 0xEA9C490749BEAA41ull},
    {2, "grey32", 0x725405BB0D5AADA7ull},
    {3, "rgb8", 0x82BEE0019EC679FDull},
    {3, "rgb16", 0x42EF7C5928976C39ull},
    {3, "rgb32", 0x491B573FB6A05F89ull},
    {3, "grey8", 0xB76302CE85AFB359ull},
    {3, "grey16", 0x6B8C05379F490595ull},
    {3, "grey32", 0xB1CEFF36A0207BA3ull},
    {4, "rgb8", 0xDD3267E4E0B679FFull},
    {4, "rgb16", 0x44B729BA6A0A48E9ull},
    {4, "rgb32", 0x68F17EB34504241Aull},
    {4, "grey8", 0x90C5DB6B6957D192ull},
    {4, "grey16", 0xC9773E6F6AA964B1ull},
    {4, "grey32", 0xFD5AF00FDA8FD442ull},
    {5, "rgb8", 0x603BE79823516ADBull},
    {5, "rgb16", 0x81BD0A8F05202596ull},
    {5, "rgb32", 0x5CC389D2F6841E1Cull},
    {5, "grey8", 0x9C272A725775B4ADull},
    {5, "grey16", 0xCCB58ECDAA405185ull},
    {5, "grey32", 0x56D80B82D07EA1E4ull},
    {6, "rgb8", 0x2B5997590ADD0214ull},
    {6, "rgb16", 0x05956B4E0E6A9568ull},
    {6, "rgb32", 0xECFEBDB716C8FACCull},
    {6, "grey8", 0x2B4940E9B2C28C6Dull},
    {6, "grey16", 0xAE5F6C01255479D9ull},
    {6, "grey32", 0x261C394A8F9D1BE6ull},
    {7, "rgb8", 0xCCD065FC3B306361ull},
    {7, "rgb16", 0x86815B432AF71D70ull},
    {7, "rgb32", 0xF49CDF49ED004BD7ull},
    {7, "grey8", 0x68E622A0A195C7A6ull},
    {7, "grey16", 0x9626C0AEF9BA6F0Bull},
    {7, "grey32", 0x5867A9C81E35A54Full},
    {8, "rgb8", 0x3590B1E542C3B5D7ull},
    {8, "rgb16", 0x1158397531EA0A1Bull},
    {8, "rgb32", 0x3F1F4F98113D0435ull},
    {8, "grey8", 0xC3D8F041BBA132BAull},
    {8, "grey16", 0xA37731B397CC2491ull},
    {8, "grey32", 0x9F65F2A69B550A4Aull},
    {9, "rgb8", 0x4A22A8FC8AD3DFD3ull},
    {9, "rgb16", 0x2DB0F368B7CD529Dull},
    {9, "rgb32", 0x926B8CD074FEAFA4ull},
    {9, "grey8", 0x2DEDFAA54C97DF9Eull},
    {9, "grey16", 0xF23560F33A51FABAull},
    {9, "grey32", 0x95B5EE99CA434D1Eull},
    {10, "rgb8", 0x6870C1457D3AB7A5ull},
    {10, "rgb16", 0x2FCB51315E19F543ull},
    {10, "rgb32", 0x3C870F25676CF744ull},
    {10, "grey8", 0xB84975BED08D3578ull},
    {10, "grey16", 0x6695F66FC6A044BBull},
    {10, "grey32", 0x4FCDCF5EDE843F01ull},
    {11, "rgb8", 0xE64D5C93F6CD3725ull},
    {11, "rgb16", 0x2D9AB45BCFC84B25ull},
    {11, "rgb32", 0x326E0739B4AE7325ull},
    {11, "grey8", 0x044BBED217E07F25ull},
    {11, "grey16", 0x0A6FB8AF536EDB25ull},
    {11, "grey32", 0x80A69197C1FB9325ull},
    {12, "rgb8", 0x37DF74611C8E0263ull},
    {12, "rgb16", 0x32EB279AE6B40265ull},
    {12, "rgb32", 0xFD2E17ADF4CCDDF8ull},
    {12, "grey8", 0xF058F5B221898DE9ull},
    {12, "grey16", 0x4C69A43B3BC032CFull},
    {12, "grey32", 0x55B6E363D05DC0B1ull},
    {13, "rgb8", 0xF4C6F091980C955Dull},
    {13, "rgb16", 0xAD89A642C76A8573ull},
    {13, "rgb32", 0x2ECDC79A3A19A83Bull},
    {13, "grey8", 0x1164215C56A70B62ull},
    {13, "grey16", 0x6CC22021701E06CCull},
    {13, "grey32", 0xC1B0EFADDA8D0EFEull},
    {14, "rgb8", 0xB1992923BBE5CFB6ull},
    {14, "rgb16", 0xDC4D5026CBA52F0Cull},
    {14, "rgb32", 0x61F02010D920DF62ull},
    {14, "grey8", 0xF8EEA9501E5B863Aull},
    {14, "grey16", 0x4EE274E94027F10Full},
    {14, "grey32", 0x07AF74326203957Full},
};

uint64_t pinnedHash(int32_t mode, const std::string& shape) {
  for (const PinnedRender& pin : kPinned)
    if (pin.mode == mode && shape == pin.shape) return pin.hash;
  return 0;
}

}  // namespace

// Every layer at every depth, pinned to the renders that were looked at.
TEST(PlanetLayers, EveryLayerRendersAtEveryDepth) {
  for (int32_t mode = kFirstLayerMode; mode <= kLastLayerMode; ++mode)
    for (const DocumentShape& shape : kDocumentShapes) {
      if (!RunsPairing(size_t(mode), size_t(&shape - kDocumentShapes), std::size(kDocumentShapes))) continue;
      int16_t result = -1;
      HostImage image = RenderPlanet(layerRequest(shape, mode), &result);
      ASSERT_EQ(result, 0) << LayerModeName(mode) << " " << shape.name;
      EXPECT_EQ(SampleHash(image), pinnedHash(mode, shape.name)) << LayerModeName(mode) << " " << shape.name;
      SaveForViewing(image, std::string("layer") + (mode < 10 ? "0" : "") + std::to_string(mode) + "-" + shape.name);
    }
}

namespace {

double brightest(const HostImage& image) {
  double most = 0;
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      for (int plane = 0; plane < image.colourPlanes(); ++plane)
        most = std::max(most, SampleValue(image.sampleAddress(x, y, plane), image.depth));
  return most;
}

}  // namespace

// A layer is black when its feature is switched off, and shows something
// when it is on.
TEST(PlanetLayers, LayersFollowTheirSwitches) {
  struct Case {
    int32_t mode;
    void (*switchOff)(TParameters&);
    const char* what;
  } cases[] = {
      {layerCloudMask, [](TParameters& p) { p.cloudGain = 0; }, "the cloud mask is 0 at cloud gain 0"},
      {layerCloudBump, [](TParameters& p) { p.cloudAmount = 0; }, "the cloud bump is 0 without clouds"},
      {layerAirColor, [](TParameters& p) { p.atmosphereThickness = 0; }, "the air colour is black without atmosphere"},
      {layerCities, [](TParameters& p) { p.cityDensity = 0; }, "city density 0: no lights"},
  };
  for (const Case& c : cases) {
    PlanetRequest off = layerRequest(kDocumentShapes[0], c.mode, 64, 48);
    off.settings = [&c](TParameters& p) {
      p.layerMode = c.mode;
      p.cityDensity = 60;
      c.switchOff(p);
    };
    EXPECT_EQ(brightest(RenderPlanet(off)), 0.0) << c.what;
    PlanetRequest on = layerRequest(kDocumentShapes[0], c.mode, 64, 48);
    on.settings = [&c](TParameters& p) {
      p.layerMode = c.mode;
      p.cityDensity = 60;
    };
    EXPECT_GT(brightest(RenderPlanet(on)), 0.0) << LayerModeName(c.mode) << " on";
  }
}

// Lit from the front, the sun's glint is brightest where the surface faces
// the half vector (0, 0, 1): the disk's centre.
TEST(PlanetLayers, GlintPeaksAtTheHalfVector) {
  PlanetRequest r = layerRequest(kDocumentShapes[0], layerNormal, 121, 121);
  r.settings = [](TParameters& p) {
    p.lightDirection[0] = 0;
    p.lightDirection[1] = 0;
    p.lightDirection[2] = 1;
    p.seaLevel = 100;  // ocean nearly everywhere
    p.cloudGain = 0;
    p.atmosphereThickness = 0;
  };
  HostImage image = RenderPlanet(r);
  int32_t bestX = 0, bestY = 0;
  double best = -1;
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      double blue = SampleValue(image.sampleAddress(x, y, 2), 8) + SampleValue(image.sampleAddress(x, y, 0), 8);
      if (blue > best) best = blue, bestX = x, bestY = y;
    }
  EXPECT_NEAR(bestX, 60, 2);
  EXPECT_NEAR(bestY, 60, 2);
}

// In the composite layer on a transparent layer the planet is opaque.
TEST(PlanetLayers, CompositeOpacityIsOneOnTheDisk) {
  PlanetRequest r = layerRequest(kDocumentShapes[1], layerComposite, 80, 80);
  r.alpha = true;
  HostImage image = RenderPlanet(r);
  EXPECT_EQ(SampleValue(image.sampleAddress(40, 40, 3), 16), 32768.0);
  EXPECT_LT(SampleValue(image.sampleAddress(0, 0, 3), 16), 32768.0) << "beyond the halo the layer stays clear";
}

// Colour layers are scaled alike at 8 and 16 bits: equal within the 8-bit
// shading's truncations.
TEST(PlanetLayers, SixteenBitsAgreeWithEightWhereScaledAlike) {
  for (int32_t mode : {layerNormal, layerLitMap, layerMapColor, layerLandColor, layerMural}) {
    HostImage eight = RenderPlanet(layerRequest(kDocumentShapes[0], mode, 64, 48));
    HostImage sixteen = RenderPlanet(layerRequest(kDocumentShapes[1], mode, 64, 48));
    int far = 0;
    for (int32_t y = 0; y < eight.height; ++y)
      for (int32_t x = 0; x < eight.width; ++x)
        for (int plane = 0; plane < 3; ++plane) {
          double a = SampleValue(eight.sampleAddress(x, y, plane), 8);
          double b = SampleValue(sixteen.sampleAddress(x, y, plane), 16) * 255.0 / 32768.0;
          if (std::fabs(a - b) > 4.0) ++far;
        }
    // Coastlines and cloud edges sit on thresholds that rounding can tip.
    EXPECT_LT(far, eight.width * eight.height * 3 / 100) << LayerModeName(mode);
  }
}

// With the terrain image the city lights read the height above sea level of
// that image, like fractal terrain: lights appear, in the same places on
// every run (only their flicker, from the platform's random numbers, varies).
TEST(PlanetLayers, CityLightsOverTheTerrainImageRepeat) {
  PlanetRequest r = layerRequest(kDocumentShapes[0], layerCities, 160, 120);
  r.settings = [](TParameters& p) {
    p.layerMode = layerCities;
    p.useTerrainImage = 1;
    p.cityDensity = 100;
  };
  HostImage first = RenderPlanet(r);
  HostImage second = RenderPlanet(r);
  EXPECT_GT(brightest(first), 0.0);
  auto lit = [](const HostImage& image, int32_t x, int32_t y) {
    return SampleValue(image.sampleAddress(x, y, 0), 8) + SampleValue(image.sampleAddress(x, y, 1), 8) > 0;
  };
  for (int32_t y = 0; y < first.height; ++y)
    for (int32_t x = 0; x < first.width; ++x) ASSERT_EQ(lit(first, x, y), lit(second, x, y)) << x << "," << y;
}

// 32-bit documents shade on the same scale as 16-bit ones (colours halved,
// ocean colours on 32768) but divide by 65535 at the end: below the 16-bit
// clipping point the float samples times 65535 are the 16-bit samples.
TEST(PlanetLayers, ThirtyTwoBitsAgreeWithSixteenBelowTheClip) {
  for (int32_t mode : {layerNormal, layerLitMap, layerMapColor, layerLandColor}) {
    HostImage sixteen = RenderPlanet(layerRequest(kDocumentShapes[1], mode, 64, 48));
    HostImage floats = RenderPlanet(layerRequest(kDocumentShapes[2], mode, 64, 48));
    int far = 0, compared = 0;
    for (int32_t y = 0; y < sixteen.height; ++y)
      for (int32_t x = 0; x < sixteen.width; ++x) {
        double brightest16 = 0;
        for (int plane = 0; plane < 3; ++plane)
          brightest16 = std::max(brightest16, SampleValue(sixteen.sampleAddress(x, y, plane), 16));
        if (brightest16 > 30000.0) continue;  // the 16-bit soft clip moves every channel of the pixel
        for (int plane = 0; plane < 3; ++plane) {
          ++compared;
          double a = SampleValue(sixteen.sampleAddress(x, y, plane), 16);
          double b = SampleValue(floats.sampleAddress(x, y, plane), 32) * 65535.0;
          if (std::fabs(a - b) > 2.0) ++far;
        }
      }
    EXPECT_GT(compared, sixteen.width * sixteen.height);
    EXPECT_LT(far, compared / 100) << LayerModeName(mode);
  }
}
