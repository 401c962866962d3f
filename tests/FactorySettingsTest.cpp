// Factory values of a new settings record, transcribed by hand from the
// settings table, and the fields the factory reset must leave alone.
//
// A new record is made by the first call that needs one: zero-filled, then
// render mode final (0), zoom factor 1, layer mode 1 and the starting preset
// name, then the factory values. The factory values set neither the preset
// name nor the spare colour nor the preview words, so every field outside the
// factory table and that short list is still zero in a new record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/FactorySettings.h"
#include "core/Globals.h"
#include "core/TParameters.h"
#include "host/HostImage.h"
#include "host/HostSession.h"
#include "plugin/PluginMain.h"

namespace {

// The name a new record starts with (not the factory command's name).
constexpr char kNewRecordPresetName[] = "Kesmara settings.q1q";

// Any selector outside 0..5 is answered with "bad selector", but the settings
// record is still made before the selector is looked at.
constexpr int16 kUnhandledSelector = 6;
constexpr int16 kBadSelectorResult = -30100;

struct ColourRow {
  const char* name;
  const RGBColor& actual;
  int red, green, blue;
};

struct IntegerRow {
  const char* name;
  int64_t actual;
  int64_t expected;
};

struct FloatRow {
  const char* name;
  float actual;
  float expected;
};

void ExpectColours(const std::vector<ColourRow>& rows) {
  for (const ColourRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<int>(row.actual.red), row.red) << row.name << ".red";
    EXPECT_EQ(static_cast<int>(row.actual.green), row.green) << row.name << ".green";
    EXPECT_EQ(static_cast<int>(row.actual.blue), row.blue) << row.name << ".blue";
  }
}

void ExpectIntegers(const std::vector<IntegerRow>& rows) {
  for (const IntegerRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.name;
}

// Exact float comparison: each of these values is written as a constant.
void ExpectFloats(const std::vector<FloatRow>& rows) {
  for (const FloatRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.name;
}

// Every setting that has a factory value, against the settings table.
void ExpectFactoryValues(const TParameters& p) {
  // Light direction: x and y are the constant -0.68 stored as floats, so they
  // must match exactly. z is the square root of 1 - x² - y², given in the
  // table as 0.2742261; whether the root is taken in float or double
  // arithmetic the stored float lands within a unit in the last place
  // (about 3e-8) of that value, so 1e-6 allows the rounding and nothing else.
  ExpectFloats({
      {"lightDirection[0]", p.lightDirection[0], -0.68f},
      {"lightDirection[1]", p.lightDirection[1], -0.68f},
      {"planetAxis[0]", p.planetAxis[0], 0.0f},
      {"planetAxis[1]", p.planetAxis[1], -1.0f},
      {"planetAxis[2]", p.planetAxis[2], 0.0f},
      {"planetCenterX", p.planetCenterX, 0.5f},
      {"planetCenterY", p.planetCenterY, 0.5f},
  });
  EXPECT_NEAR(p.lightDirection[2], 0.2742261, 1e-6) << "lightDirection[2]";

  ExpectColours({
      {"landColor", p.landColor, 0x3B1C, 0x42D1, 0x9CC5},
      {"atmosphereColor", p.atmosphereColor, 0x6BF0, 0x8311, 0x9CC5},
      {"oceanColor", p.oceanColor, 0x0CD9, 0x1721, 0x47F5},
      {"landColor2", p.landColor2, 0xE3E3, 0xC8C8, 0x9191},
      {"iceColor", p.iceColor, 0xE1E1, 0xE3E3, 0xEFEF},
      {"cloudColor", p.cloudColor, 0xFFFF, 0xFFFF, 0xFFFF},
      {"cityLightColor", p.cityLightColor, 0x70A3, 0x6147, 0x3333},
  });

  ExpectIntegers({
      {"layerMode", p.layerMode, 1},
      {"randomSeed", p.randomSeed, 21},
      {"atmosphereThickness", p.atmosphereThickness, 33},
      {"cloudHeight", p.cloudHeight, 50},
      {"cloudShadow", p.cloudShadow, 80},
      {"lightingContrast", p.lightingContrast, 80},
      {"planetSize", p.planetSize, 65},
      {"terrainRoughness", p.terrainRoughness, 57},
      {"spareValue1", p.spareValue1, 0},
      {"hurricaneRadius", p.hurricaneRadius, 30},
      {"hurricaneCount", p.hurricaneCount, 4},
      {"hurricaneTwist", p.hurricaneTwist, 50},
      {"atmosphereBrightness", p.atmosphereBrightness, 33},
      {"realClouds", p.realClouds, 0},
      {"lightFromBehind", p.lightFromBehind, 0},
      {"useTerrainImage", p.useTerrainImage, 0},
      {"seaLevel", p.seaLevel, 50},
      {"landColorBalance", p.landColorBalance, 50},
      {"craterCount", p.craterCount, 40},
      {"craterRadius", p.craterRadius, 50},
      {"craterDepth", p.craterDepth, 50},
      {"relief", p.relief, 50},
      {"cloudAmount", p.cloudAmount, 50},
      {"cloudGain", p.cloudGain, 50},
      {"spareValue2", p.spareValue2, 4},
      {"cityDensity", p.cityDensity, 0},
      {"cloudSmoothness", p.cloudSmoothness, 57},
      {"cloudShear", p.cloudShear, 100},
      {"singleLandColor", p.singleLandColor, 0},
      {"iceExtent", p.iceExtent, 20},
      {"cloudRelief", p.cloudRelief, 50},
      {"cloudSource", p.cloudSource, 0},
  });
}

// A session over a small blank document whose settings record has been made
// by one unhandled selector call.
class FactorySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.record().parameters, nullptr) << "the host starts with no settings record";
    EXPECT_EQ(session_.call(kUnhandledSelector), kBadSelectorResult);
    ASSERT_NE(session_.record().parameters, nullptr) << "the call made no settings record";
    ASSERT_NE(*session_.record().parameters, nullptr) << "the settings handle is empty";
  }

  TParameters& parameters() { return *reinterpret_cast<TParameters*>(*session_.record().parameters); }

  HostImage document_ = BlankImage(8, 8, 8, true, false);
  HostSession session_{&PluginMain, document_};
};

TEST_F(FactorySettings, NewRecordHoldsTheFactoryValues) {
  ExpectFactoryValues(parameters());
}

TEST_F(FactorySettings, NewRecordHoldsStartValuesOutsideTheFactoryTable) {
  const TParameters& p = parameters();

  // Set when the record is made.
  ExpectIntegers({
      {"renderMode", p.renderMode, 0},  // final render
      {"zoomFactor", p.zoomFactor, 1},
      {"layerMode", p.layerMode, 1},
  });
  ASSERT_NE(std::memchr(p.presetName, 0, sizeof p.presetName), nullptr) << "presetName is not terminated";
  EXPECT_STREQ(p.presetName, kNewRecordPresetName);
  // The record was zero-filled before the name went in.
  for (size_t i = std::strlen(p.presetName); i < sizeof p.presetName; ++i)
    EXPECT_EQ(p.presetName[i], 0) << "presetName byte " << i << " past the name";

  // Left at zero by the zero fill.
  ExpectIntegers({
      {"showDialog", p.showDialog, 0},
      {"zoomersDirty", p.zoomersDirty, 0},
      {"undoSlotValid", p.undoSlotValid, 0},
      {"undoSlotHasFile", p.undoSlotHasFile, 0},
      {"scratch", p.scratch, 0},
      {"panX", p.panX, 0},
      {"panY", p.panY, 0},
      {"clickPointX", p.clickPointX, 0},
      {"clickPointY", p.clickPointY, 0},
      {"loadedCloudSource", p.loadedCloudSource, 0},
      {"cloudCacheLoaded", p.cloudCacheLoaded, 0},
  });
  ExpectColours({{"spareColor", p.spareColor, 0, 0, 0}});  // black until a preset or random settings set it
}

TEST_F(FactorySettings, ResetRestoresTheTableAndWritesNothingElse) {
  TParameters& p = parameters();

  // Fields outside the factory table, given values of their own.
  constexpr char kOwnName[] = "my own planet.q1q";
  std::memset(p.presetName, 0, sizeof p.presetName);
  std::strcpy(p.presetName, kOwnName);
  p.spareColor = RGBColor{0x1234, 0x5678, 0x9ABC};
  p.showDialog = 1;
  p.zoomersDirty = 1;
  p.undoSlotValid = 1;
  p.undoSlotHasFile = 1;
  p.scratch = 77;
  p.zoomFactor = 4;
  p.renderMode = 1;  // dialog preview
  p.panX = 12;
  p.panY = 34;
  p.clickPointX = 5;
  p.clickPointY = 6;
  p.loadedCloudSource = 3;
  p.cloudCacheLoaded = 1;

  // Every factory field moved away from its factory value.
  p.lightDirection[0] = 0.6f;
  p.lightDirection[1] = 0.0f;
  p.lightDirection[2] = 0.8f;
  p.planetAxis[0] = 1.0f;
  p.planetAxis[1] = 0.0f;
  p.planetAxis[2] = 0.0f;
  p.layerMode = 7;
  p.randomSeed = 1999;
  p.planetCenterX = 0.25f;
  p.planetCenterY = 0.75f;
  for (RGBColor* c : {&p.landColor, &p.atmosphereColor, &p.oceanColor, &p.landColor2, &p.iceColor,
                      &p.cloudColor, &p.cityLightColor})
    *c = RGBColor{0x0101, 0x0202, 0x0303};
  for (int32* v : {&p.atmosphereThickness, &p.cloudHeight, &p.cloudShadow, &p.lightingContrast, &p.planetSize,
                   &p.terrainRoughness, &p.spareValue1, &p.hurricaneRadius, &p.hurricaneCount, &p.hurricaneTwist,
                   &p.atmosphereBrightness, &p.realClouds, &p.lightFromBehind, &p.useTerrainImage, &p.seaLevel,
                   &p.landColorBalance, &p.craterCount, &p.craterRadius, &p.craterDepth, &p.relief,
                   &p.cloudAmount, &p.cloudGain, &p.spareValue2, &p.cityDensity, &p.cloudSmoothness,
                   &p.cloudShear, &p.singleLandColor, &p.iceExtent, &p.cloudRelief})
    *v = 3;
  p.cloudSource = 9;
  ASSERT_EQ(p.planetSize, 3);

  Globals globals{};
  globals.filterRecord = &session_.record();
  GrabDefaultSettings(&globals);

  // The handle may not move, but read through it anew all the same.
  const TParameters& after = parameters();
  ExpectFactoryValues(after);
  EXPECT_EQ(after.planetSize, 65);

  EXPECT_STREQ(after.presetName, kOwnName);
  ExpectColours({{"spareColor", after.spareColor, 0x1234, 0x5678, 0x9ABC}});
  ExpectIntegers({
      {"showDialog", after.showDialog, 1},
      {"zoomersDirty", after.zoomersDirty, 1},
      {"undoSlotValid", after.undoSlotValid, 1},
      {"undoSlotHasFile", after.undoSlotHasFile, 1},
      {"scratch", after.scratch, 77},
      {"zoomFactor", after.zoomFactor, 4},
      {"renderMode", after.renderMode, 1},
      {"panX", after.panX, 12},
      {"panY", after.panY, 34},
      {"clickPointX", after.clickPointX, 5},
      {"clickPointY", after.clickPointY, 6},
      {"loadedCloudSource", after.loadedCloudSource, 3},
      {"cloudCacheLoaded", after.cloudCacheLoaded, 1},
  });
}

TEST_F(FactorySettings, ResetKeepsABlackSpareColour) {
  TParameters& p = parameters();
  std::memset(p.presetName, 0, sizeof p.presetName);
  std::strcpy(p.presetName, "some preset.q1q");
  p.spareColor = RGBColor{0, 0, 0};
  p.planetSize = 3;

  Globals globals{};
  globals.filterRecord = &session_.record();
  GrabDefaultSettings(&globals);

  const TParameters& after = parameters();
  EXPECT_STREQ(after.presetName, "some preset.q1q");
  ExpectColours({{"spareColor", after.spareColor, 0, 0, 0}});
  EXPECT_EQ(after.planetSize, 65);
}

}  // namespace
