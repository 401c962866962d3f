// The preparation before the rows: placements recomputed and checked by an
// independent program (tests/tools/placement_reference.py), and the derived
// constants the shading reads.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Storage.h"
#include "render/HashSourceTable.h"
#include "render/LineBuffer.h"
#include "render/RenderPreparation.h"
#include "tests/support/Oracle.h"
#include "tests/support/RenderInstance.h"
#include "tests/support/SanitizedSubset.h"

namespace {

using nlohmann::json;

// The renderer's own hash table goes along with the settings, so the reference draws on the same
// source numbers and only the placement work is done twice. The keys are a contract with the
// Python program.
json placementRequest(const TParameters& p) {
  json table = json::array();
  for (int16 value : HashSourceTable) table.push_back(value);
  return {{"table", table},
          {"seed", p.randomSeed},
          {"layerMode", p.layerMode},
          {"hurricaneCount", p.hurricaneCount},
          {"hurricaneRadius", p.hurricaneRadius},
          {"hurricaneTwist", p.hurricaneTwist},
          {"craterCount", p.craterCount},
          {"craterRadius", p.craterRadius},
          {"planetAxis", {p.planetAxis[0], p.planetAxis[1], p.planetAxis[2]}}};
}

// Lists just the placed entries; slots past the two counts are not part of the result. The order
// of the values in a row must match the reference, since rows are compared by position: six per
// hurricane, nine per crater. The axis comes from Storage, not from the settings.
json placementDump(const RenderInstance& r) {
  const Storage& s = *r.storage;
  json hurricanes = json::array(), craters = json::array();
  for (int i = 0; i < r.globals.hurricanesPlaced; ++i)
    hurricanes.push_back({s.hurricaneX[i], s.hurricaneY[i], s.hurricaneZ[i], s.hurricaneRadius[i],
                          s.hurricaneRadiusSq[i], s.hurricaneTwist[i]});
  for (int i = 0; i < r.globals.cratersPlaced; ++i) {
    const CraterRecord& c = s.craters[i];
    craters.push_back({c.axisU[0], c.axisU[1], c.axisU[2], c.axisV[0], c.axisV[1], c.axisV[2], c.radius,
                       c.invRadius, c.logRadius});
  }
  return {{"hurricanes", hurricanes},
          {"hurricanesPlaced", r.globals.hurricanesPlaced},
          {"craters", craters},
          {"cratersPlaced", r.globals.cratersPlaced},
          {"planetAxis", {s.planetAxis[0], s.planetAxis[1], s.planetAxis[2]}}};
}

// The sizes are asserted first because the loops index expected by the rows of got. A failed
// ASSERT leaves this helper only; the calling test goes on.
void expectRowsNear(const json& got, const json& expected, double tolerance, const char* what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    for (size_t j = 0; j < got[i].size(); ++j)
      ASSERT_NEAR(double(got[i][j]), double(expected[i][j]), tolerance) << what << " " << i << "." << j;
}

}  // namespace

// Three seeds, sphere and map, a tilted axis: the stored placements equal an
// independent recomputation and pass an independent check of spacing, pole
// limit, counts and the axis rotation.
TEST(RenderPreparation, PlacementsAgreeWithTheReference) {
  const int32 seeds[] = {21, 1000, 2047};
  const int32 layerModes[] = {layerNormal, layerLitMap};
  for (size_t s = 0; s < std::size(seeds); ++s)
    for (size_t m = 0; m < std::size(layerModes); ++m) {
      if (!RunsPairing(s, m, std::size(layerModes))) continue;
      const int32 seed = seeds[s];
      const int32 layerMode = layerModes[m];
      RenderInstance r(80, 60);
      TParameters& p = r.settings();
      p.randomSeed = seed;
      p.layerMode = layerMode;
      p.hurricaneCount = 12;
      p.craterCount = 40;
      // The axis has length 1: 0.2304 + 0.36 + 0.4096. All settings have to be in place before
      // PrerollManipulation, which derives the placements from them.
      p.planetAxis[0] = 0.48f;
      p.planetAxis[1] = -0.6f;
      p.planetAxis[2] = 0.64f;
      PrerollManipulation(&r.globals);
      ASSERT_EQ(r.globals.result, resultOK);
      std::string why;
      std::optional<json> expected = AskOracle("placement_reference.py", placementRequest(p), "numpy", &why);
      // A skip returns from the whole test, so the remaining seeds and layers are not run either.
      if (!expected) GTEST_SKIP() << why;
      json dump = placementDump(r);
      SCOPED_TRACE("seed " + std::to_string(seed) + " layer " + std::to_string(layerMode));
      EXPECT_EQ(dump["hurricanesPlaced"], (*expected)["hurricanesPlaced"]);
      EXPECT_EQ(dump["cratersPlaced"], (*expected)["cratersPlaced"]);
      EXPECT_GT(r.globals.hurricanesPlaced, 0);
      expectRowsNear(dump["hurricanes"], (*expected)["hurricanes"], 2e-5, "hurricanes");
      expectRowsNear(dump["craters"], (*expected)["craters"], 2e-5, "craters");
      // The second question hands the renderer's placements back together with the settings. Both
      // objects have a planetAxis and update lets the settings win, so the stored axis has to be
      // put back afterwards; otherwise the check of the rotation would see the input axis.
      dump.update(placementRequest(p));
      dump["planetAxis"] = placementDump(r)["planetAxis"];
      dump["R"] = (*expected)["R"];
      EXPECT_TRUE(OracleAccepts("placement_reference.py", dump, "numpy", &why)) << why;
    }
}

TEST(RenderPreparation, CountsAtTheirLimits) {
  struct Case {
    int32 layerMode, hurricaneCount, craterCount;
  } cases[] = {{layerNormal, 0, 0}, {layerLitMap, 0, 100}, {layerLitMap, 1000000, 99}, {layerNormal, 1000000, -5}};
  for (const Case& c : cases) {
    RenderInstance r;
    r.settings().layerMode = c.layerMode;
    r.settings().hurricaneCount = c.hurricaneCount;
    r.settings().hurricaneRadius = 1;
    r.settings().craterCount = c.craterCount;
    PrerollManipulation(&r.globals);
    SCOPED_TRACE(std::to_string(c.hurricaneCount) + " / " + std::to_string(c.craterCount));
    EXPECT_GE(r.globals.hurricanesPlaced, 1);
    // A count of 0 still places a hurricane: exactly one in layerNormal, one or two in
    // layerLitMap. Any larger request is bounded by the array size, so a million must not write
    // past the slots.
    int32 mostPlaced = c.hurricaneCount == 0 ? (c.layerMode == layerNormal ? 1 : 2) : kMaxHurricanes;
    EXPECT_LE(r.globals.hurricanesPlaced, mostPlaced);
    // Zero and negative counts both give one crater, and 100 gives all 100. For 99 the number is
    // left open: the count is compared with itself.
    int32 expectedCraters = c.craterCount <= 0 ? 1 : c.craterCount == 100 ? 100 : r.globals.cratersPlaced;
    EXPECT_EQ(r.globals.cratersPlaced, expectedCraters) << "one stored at count 0; no spacing at 100";
    const Storage& s = *r.storage;
    for (int i = 0; i < r.globals.hurricanesPlaced; ++i) EXPECT_TRUE(std::isfinite(s.hurricaneX[i]));
  }
  // The largest count with small storms fills every slot, and no more.
  RenderInstance r;
  r.settings().layerMode = layerLitMap;
  r.settings().hurricaneCount = 1000000;
  r.settings().hurricaneRadius = 0;
  PrerollManipulation(&r.globals);
  EXPECT_EQ(r.globals.hurricanesPlaced, kMaxHurricanes);
}

TEST(RenderPreparation, DerivedConstants) {
  struct SeaCase {
    int32 setting;
    float level;
  } seas[] = {{0, -0.4f}, {50, 0.0f}, {100, 0.4f}};
  for (const SeaCase& c : seas) {
    RenderInstance r;
    r.settings().seaLevel = c.setting;
    PrerollManipulation(&r.globals);
    EXPECT_NEAR(r.storage->seaLevel, c.level, 1e-6f) << c.setting;
  }
  RenderInstance r;
  TParameters& p = r.settings();
  // Full smoothness leaves no octaves, and the last octave is then -1, one below the first index.
  // An amount of 70 gives a base of 70 / 100 - 0.5 = 0.2 and no bias.
  p.cloudSmoothness = 100;
  p.cloudAmount = 70;
  p.oceanColor = RGBColor{0x1000, 0x4000, 0x8000};
  PrerollManipulation(&r.globals);
  const Storage& s = *r.storage;
  EXPECT_EQ(s.cloudOctaves, 0);
  EXPECT_EQ(s.cloudLastOctave, -1);
  EXPECT_EQ(s.cloudFrequency, 1.0f);
  EXPECT_EQ(s.realCloudBias, 0.0f);
  EXPECT_NEAR(s.cloudBaseAmount, 0.2f, 1e-6f);
  // Only the high byte counts, and it is divided by 256, not 255: 0x8000 becomes 128 / 256 * 255 =
  // 127.5.
  EXPECT_NEAR(s.oceanColor[2], 0x80 / 256.0f * 255.0f, 1e-3f);
  // The deep colour: hue turned by 0.06 and 0.9 of the lightness, by colorsys.
  std::string why;
  // The oracle gets the same high bytes over 256 as the renderer uses: 0.0625, 0.25 and 0.5.
  // Dividing by 255 here would shift the result beyond the tolerance.
  std::optional<json> hsl = AskOracle("geometry_reference.py", {{"hsl", {{0x10 / 256.0, 0x40 / 256.0, 0.5}}}}, "", &why);
  ASSERT_TRUE(hsl) << why;
  const json& shallow = (*hsl)["hsl"][0];
  // The oracle takes a list of colours, so the single triple sits in an outer array. The hue goes
  // from about 0.595 to 0.655, so it does not wrap past 1; the saturation is kept.
  json turned = {{double(shallow[0]) + 0.06, double(shallow[1]), 0.9 * double(shallow[2])}};
  std::optional<json> deepColour = AskOracle("geometry_reference.py", {{"rgb", turned}}, "", &why);
  ASSERT_TRUE(deepColour) << why;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.deepOceanColor[i], double((*deepColour)["rgb"][0][i]) * 255.0, 1e-3) << i;
  // Runs from one column left of the area to one column right of it, so both border columns must
  // exist and be reset as well: an area 80 wide has 82 to check.
  for (int32 x = -1; x <= r.globals.areaWidth; ++x) {
    EXPECT_EQ(ColumnOfPixel(&r.globals, x)->prevHeight, -2.0f);
    EXPECT_EQ(ColumnOfPixel(&r.globals, x)->prevIceField, -2.0f);
  }
  // The total is one more than the rows, so the last row's number stays below it.
  EXPECT_EQ(r.globals.progressTotal, r.globals.areaHeight + 1);
  EXPECT_EQ(r.globals.moreRows, 1);

  RenderInstance cloudy;
  // Below the middle the bias turns negative: 20 / 100 - 0.5 = -0.3, where the amount of 70 above
  // gave 0.
  cloudy.settings().cloudAmount = 20;
  PrerollManipulation(&cloudy.globals);
  EXPECT_NEAR(cloudy.storage->realCloudBias, -0.3f, 1e-6f);

  RenderInstance deep(64, 48, plugInModeRGB48, 16);
  deep.settings().oceanColor = p.oceanColor;
  PrerollManipulation(&deep.globals);
  // The same half of full scale as before, now 0.5 * 32768 = 16384.
  EXPECT_NEAR(deep.storage->oceanColor[2], 0x80 / 256.0f * 32768.0f, 1e-2f) << "16-bit documents scale by 32768";
}

// Two preparations with the same settings place the same features.
TEST(RenderPreparation, RepeatsExactly) {
  // Each call builds its own instance, so nothing but state kept outside it could make the results
  // differ. The dumps are compared as text, without the tolerance used against the reference.
  auto prepared = [] {
    RenderInstance r;
    PrerollManipulation(&r.globals);
    return placementDump(r).dump();
  };
  EXPECT_EQ(prepared(), prepared());
}
