// Where pixels land on the sphere and the flat map, the limb, and the light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/Storage.h"
#include "render/PixelGeometry.h"
#include "render/RenderPreparation.h"
#include "render/RowShading.h"
#include "tests/support/RenderInstance.h"

namespace {

struct Prepared {
  explicit Prepared(int32 layerMode, int32 width = 200, int32 height = 200) : r(width, height) {
    r.settings().layerMode = layerMode;
  }
  void prepare() {
    PrerollManipulation(&r.globals);
    DoRowZeroSetup(&r.globals, &vort);
    ComputeRowLight(&r.globals, &light);
  }
  PixelShade pixelAt(int32 x, int32 row, bool* onPlanet = nullptr) {
    PixelShade pixel{};
    for (int i = 0; i < 3; ++i) {
      pixel.light[i] = light.light[i];
      pixel.lightFar[i] = light.lightFar[i];
    }
    bool inside = true;
    if (vort.flatMap)
      FlatMapPoint(&r.globals, vort, x, row, light, &pixel);
    else
      inside = SpherePoint(vort, x, row, &pixel);
    if (inside) LightThePixel(&r.globals, vort, light, &pixel);
    if (onPlanet) *onPlanet = inside;
    return pixel;
  }
  RenderInstance r;
  twirlies vort{};
  RowLight light{};
};

void setLight(TParameters& p, float x, float y, float z, bool behind) {
  p.lightDirection[0] = x;
  p.lightDirection[1] = y;
  p.lightDirection[2] = z;
  p.lightFromBehind = behind;
}

}  // namespace

TEST(PixelGeometry, SphereDiskAndLimb) {
  Prepared p(layerNormal);
  p.prepare();
  // Size 65 on 200 x 200: radius 84 - 0.5 around the centre (100, 100).
  EXPECT_EQ(p.vort.radius, 83.5f);
  EXPECT_EQ(p.vort.centerX, 100);
  PixelShade centre = p.pixelAt(100, 100);
  EXPECT_NEAR(centre.record.point[2], 1.0f, 1e-5f);
  EXPECT_EQ(centre.limbCoverage, 1.0f);
  EXPECT_EQ(p.pixelAt(100 - 82, 100).limbCoverage, 1.0f) << "one pixel inside the rim";
  PixelShade rim = p.pixelAt(100 - 83, 100);
  EXPECT_GT(rim.limbCoverage, 0.0f);
  EXPECT_LT(rim.limbCoverage, 1.0f);
  bool onPlanet = true;
  PixelShade outside = p.pixelAt(100 - 84, 100, &onPlanet);
  EXPECT_FALSE(onPlanet);
  EXPECT_EQ(outside.limbCoverage, 0.0f);
  // The sphere's x grows to the left of the image and y upward.
  PixelShade left = p.pixelAt(50, 100), top = p.pixelAt(100, 50);
  EXPECT_GT(left.record.point[0], 0.0f);
  EXPECT_GT(top.record.point[1], 0.0f);
  // Far from the centre the squared distance no longer fits 32 bits.
  PixelShade far = p.pixelAt(100 + 60000, 100, &onPlanet);
  EXPECT_EQ(far.record.distance4, 240000);
}

TEST(PixelGeometry, LightFromTheFrontAndFromBehind) {
  for (bool behind : {false, true}) {
    Prepared p(layerNormal);
    setLight(p.r.settings(), 0, 0, 1, behind);
    p.prepare();
    EXPECT_EQ(p.light.lightTilt, 0.0f);
    if (!behind) {
      EXPECT_NEAR(p.light.halfVector[2], 1.0f, 1e-5f);  // the fast root's accuracy
    }
    for (int32 x = 30; x <= 170; x += 35)
      for (int32 row = 30; row <= 170; row += 35) {
        bool on = false;
        PixelShade pixel = p.pixelAt(x, row, &on);
        if (!on) continue;
        float e = Dot3(pixel.record.point, pixel.light);
        if (behind) {
          EXPECT_LT(e, 0.0f);
          EXPECT_EQ(pixel.dayFactor, 0.5f);
        } else {
          EXPECT_GE(e, 0.0f);
          EXPECT_TRUE(pixel.litSide);
          EXPECT_EQ(pixel.nightR, 1.0f);
        }
      }
  }
  // Light straight from behind: the half vector of a zero sum is (0, 0, -1).
  Prepared p(layerNormal);
  setLight(p.r.settings(), 0, 0, -1, false);
  p.prepare();
  EXPECT_EQ(p.light.halfVector[2], -1.0f);
}

TEST(PixelGeometry, ContrastZeroLeavesOnlyTheTerminatorFalloff) {
  Prepared p(layerNormal);
  p.r.settings().lightingContrast = 0;
  p.prepare();
  for (int32 x = 20; x <= 180; x += 10) {
    bool on = false;
    PixelShade pixel = p.pixelAt(x, 100, &on);
    if (!on) continue;
    EXPECT_EQ(pixel.surfaceLight, 1.0f);
    EXPECT_EQ(pixel.nightG, pixel.nightR);
    EXPECT_EQ(pixel.nightB, pixel.nightR);
  }
}

TEST(PixelGeometry, FlatMapCentreAndPoles) {
  Prepared p(layerLitMap, 200, 100);  // the map grid is one wider and higher: pixel 100 is its centre
  p.prepare();
  PixelShade centre = p.pixelAt(100, 50);
  EXPECT_NEAR(centre.record.point[0], 0.0f, 1e-5f);
  EXPECT_NEAR(centre.record.point[1], 0.0f, 1e-5f);
  EXPECT_NEAR(centre.record.point[2], 1.0f, 1e-5f);
  EXPECT_EQ(centre.limbCoverage, 1.0f);
  EXPECT_GT(p.pixelAt(100, 0).sinLatitude, 0.99f) << "the top row lies near latitude +90";
  EXPECT_LT(p.pixelAt(100, 99).sinLatitude, -0.99f);
  // Every map pixel is a unit point.
  for (int32 x = 0; x < 200; x += 20) {
    PixelShade pixel = p.pixelAt(x, 30);
    EXPECT_NEAR(Dot3(pixel.record.point, pixel.record.point), 1.0f, 1e-4f);
  }
}

TEST(PixelGeometry, RowParityAndBrokenSettings) {
  Prepared p(layerNormal, 40, 30);
  PrerollManipulation(&p.r.globals);
  p.r.globals.shadingRow = 0;
  DoSolarRect(&p.r.globals);
  p.r.globals.shadingRow = 1;
  DoSolarRect(&p.r.globals);
  EXPECT_EQ(p.r.globals.result, resultOK);
  EXPECT_EQ(RowParityOf(0), 1);
  EXPECT_EQ(RowParityOf(1), 0);

  // A zoom larger than the radius gives a radius of 1 and finite logs; no
  // zoom at all counts as 1 (radius 12 - 0.5 on 40 x 30).
  struct ZoomCase {
    int32 zoom;
    float radius;
  } zooms[] = {{1000, 1.0f}, {0, 11.5f}, {-4, 11.5f}};
  for (const ZoomCase& c : zooms) {
    p.r.settings().zoomFactor = c.zoom;
    DoRowZeroSetup(&p.r.globals, &p.vort);
    EXPECT_EQ(p.vort.radius, c.radius) << c.zoom;
    EXPECT_TRUE(std::isfinite(p.vort.logRadius));
  }
  p.r.settings().zoomFactor = 1;
  p.r.settings().layerMode = 0;
  DoRowZeroSetup(&p.r.globals, &p.vort);
  EXPECT_EQ(p.vort.switches.mode, layerNormal) << "an unknown layer mode renders as the normal layer";
  EXPECT_FALSE(p.vort.flatMap);
}

// The bare disk test answers as SpherePoint does for every pixel around
// disks of odd and even, tiny and huge radii, with centres inside, outside
// and far outside the image; along each row and each column the disk's
// pixels form one run that only shrinks away from the centre, which the
// seeding of the shading bands relies on.
TEST(PixelGeometry, BareDiskTestAgreesWithSpherePoint) {
  struct Disk {
    int32 centreX, centreY;
    float radius;
  };
  const Disk disks[] = {{100, 100, 83.5f}, {0, 0, 12.25f}, {-40, 150, 63.0f}, {37, -900, 901.5f},
                        {1 << 30, 5, 0.5f}, {60, 60, 1e-3f},   {75, 20, 1e30f}};
  for (const Disk& d : disks) {
    twirlies vort{};
    vort.centerX = d.centreX;
    vort.centerY = d.centreY;
    vort.radius = d.radius;
    for (int32 row = -20; row < 220; ++row) {
      int32 runs = 0;
      bool previous = false;
      for (int32 x = -20; x < 220; ++x) {
        PixelShade pixel{};
        bool on = SpherePoint(vort, x, row, &pixel);
        ASSERT_EQ(OnSphereDisk(vort, x, row), on) << "(" << x << ", " << row << ") radius " << d.radius;
        if (on && !previous) ++runs;
        previous = on;
      }
      ASSERT_LE(runs, 1) << "row " << row << " radius " << d.radius;
    }
    for (int32 x = -20; x < 220; x += 7) {
      bool wentOff = false;
      for (int32 row = std::min(d.centreY, 219); row >= -20; --row) {  // upward from the centre's row
        bool on = OnSphereDisk(vort, x, row);
        ASSERT_FALSE(on && wentOff) << "column " << x << " comes back at row " << row;
        wentOff = wentOff || !on;
      }
    }
  }
}
