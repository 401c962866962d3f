// Real clouds laid on the sphere as seen from the front: a cloud picture
// with a mark at its top (north) and one at its right (east), loaded from
// its cache by the render, shows them at the top and the right of the planet.
#include <gtest/gtest.h>

#include "clouds/CloudCache.h"
#include "core/Storage.h"

#include "pyramids/LevelReduction.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/support/PlanetRender.h"
#include "tests/support/RowRenderer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"

namespace {

constexpr int32 kSide = 64;

void paintMarkedPicture(PyramidDescriptor* clouds) {
  for (int32 y = 0; y < kSide; ++y)
    for (int32 x = 0; x < kSide; ++x) {
      bool north = y < 12 && x > 24 && x < 40;
      bool east = x > 52 && y > 24 && y < 40;
      set_pyramid_sample_point1(x, y, clouds, 0, north || east ? 255 : 0);
    }
  paint_mipmap_of_pyramid(clouds);
}

double brightness(const std::vector<uint8>& image, int32 width, int32 x, int32 y) {
  const uint8* p = &image[(size_t(y) * size_t(width) + size_t(x)) * 3];
  return p[0] + p[1] + p[2];
}

}  // namespace

TEST(RealClouds, NorthIsUpAndEastIsRight) {
  RenderInstance r(100, 100);
  TParameters& p = r.settings();
  p.planetSize = 67;  // radius 43.5 around (50, 50)
  p.realClouds = 1;
  p.lightDirection[0] = 0;
  p.lightDirection[1] = 0;
  p.lightDirection[2] = 1;
  p.atmosphereThickness = 0;
  p.seaLevel = 100;
  PyramidDescriptor* clouds = CloudPyramid(&r.globals);
  ASSERT_TRUE(TryToAllocatePyramid_new(clouds, kSide, kSide, kPyrGray8bit, kPyrEdgeClamp));
  paintMarkedPicture(clouds);
  // The render loads the clouds of the settings' source from its cache.
  ScratchFolder prefs;
  ScopedEnv prefsDir("KESMARA_PREFS_DIR", prefs.path().c_str());
  Storage& s = *r.storage;
  s.cloudWidth = s.cloudHeight = kSide;
  s.cloudDiskLeft = s.cloudDiskTop = 0;
  s.cloudDiskWidth = s.cloudDiskHeight = kSide;
  ASSERT_EQ(MassagedClouds2Cache(&r.globals, 0), noErr);
  p.cloudSource = 0;
  p.loadedCloudSource = -1;
  std::vector<uint8> image = RenderRows(r);
  HostImage saved = BlankImage(100, 100, 8, true, false);
  saved.samples.assign(image.begin(), image.end());
  SaveForViewing(saved, "real-clouds");
  double north = brightness(image, 100, 50, 12), south = brightness(image, 100, 50, 88);
  double east = brightness(image, 100, 88, 50), west = brightness(image, 100, 12, 50);
  EXPECT_GT(north, south + 200) << "the picture's top is the planet's north";
  EXPECT_GT(east, west + 200) << "the picture's right is the planet's right";
}
