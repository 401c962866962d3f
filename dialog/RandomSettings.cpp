/*
 * Draws random planet settings by masking a random number, adding an offset and drawing again
 * while the result is too large. The full command refills the live settings in a fixed order, the
 * seed command changes only the seed, and both then push the settings into the controls. All draws
 * share one random stream, so adding, removing or reordering a draw shifts the values that follow
 * it for a given starting seed.
 */
#include "dialog/RandomSettings.h"

#include <algorithm>
#include <cstring>

#include "core/NumberHelpers.h"
#include "dialog/ControlAssociations.h"
#include "dialog/SettingsTransfer.h"
#include "render/ColorHelpers.h"

namespace {

constexpr int32 kSeedMask = 0x7FF;

// The city-light colour channel around the factory colour (in 0..255 units).
uint16 cityLightChannel(double factoryChannel) {
  // Both draws lie in 225..255, and 257 stretches 0..255 to 0..65535. With 112.2 and both draws at
  // 240 the sum is 163.32, giving 41973; no factory value used here leaves the 16-bit range.
  int32 x = 225 + RandomDraw(0x1F, 0, 30);
  int32 y = 225 + RandomDraw(0x1F, 0, 30);
  return uint16(257.0 * (x + 0.6 * (factoryChannel - y)));
}

// 57375 is 255 times 225, so the channel runs from 57375 to 65025 and fits 16 bits.
uint16 nearWhiteChannel() { return uint16(57375 + 255 * RandomDraw(0x1F, 0, 30)); }

void drawAtmosphere(TParameters* p) {
  // The pair is redrawn together until its product is small enough: brightness 25 allows a
  // thickness up to 29, brightness 75 only up to 9.
  do {
    p->atmosphereThickness = RandomDraw(0x7F, 0, 100);
    p->atmosphereBrightness = RandomDraw(0x3F, 25, 75);
  } while (p->atmosphereThickness * p->atmosphereBrightness > 725);
}

void drawCraters(TParameters* p) {
  p->craterCount = RandomDraw(0x1F, 10, 35);
  if (RandomDraw(0x7F, 0, 100) < 70) p->craterCount = 0;
  // Fewer craters get larger ones: 35 craters give radius 50, while 10 would give 175 and are held
  // to 100. The test for zero also guards the division.
  p->craterRadius = p->craterCount != 0 ? std::clamp(1750 / p->craterCount, 0, 100) : 35;
  p->craterDepth = RandomDraw(0x1F, 30, 60);
}

void drawColors(TParameters* p) {
  // Braces evaluate their entries from left to right, so the three draws go to red, green and blue
  // in that order.
  p->cloudColor = RGBColor{nearWhiteChannel(), nearWhiteChannel(), nearWhiteChannel()};
  // Factory city-light colour 0x70A3, 0x6147, 0x3333 in 0..255 units.
  p->cityLightColor.red = cityLightChannel(112.2);
  p->cityLightColor.green = cityLightChannel(96.9);
  p->cityLightColor.blue = cityLightChannel(51.0);
}

// The settings with a number drawn after the colours (steps 28 to 34).
void drawLateSettings(TParameters* p) {
  p->cityDensity = 0;
  if (RandomDraw(0x7F, 0, 100) > 85) p->cityDensity = RandomDraw(0x3F, 30, 80);
  RandomizeColor(&p->spareColor);
  RandomizeAndMuteColor(&p->landColor2, 200);
  RandomizeAndMuteColor(&p->iceColor, 220);
  p->useTerrainImage = RandomDraw(0x7F, 0, 100) > 95 ? 1 : 0;
  p->relief = RandomDraw(0x3F, 10, 60);
  p->cloudAmount = RandomDraw(0x3F, 0, 50);
}

void showNewSettings(Globals* globals, WindowRef window, bool* refresh) {
  Settings2Controls(window, globals);
  *refresh = true;
  GetRandomName(globals);
  RedisplayPresetName(window, kItemPresetName, ParametersOf(globals)->presetName);
}

}  // namespace

// The mask also strips the sign of a negative random number. Mask 0x7F with offset 25 gives
// 25..152, and 101..152 are drawn again for a maximum of 100. The offset must not exceed the
// maximum, or the loop never ends.
int32 RandomDraw(int32 mask, int32 offset, int32 max) {
  for (;;) {
    int32 r = ((int32(QDRandom()) >> 4) & mask) + offset;
    if (r <= max) return r;
  }
}

void RandomizeSettings(Globals* globals) {
  TParameters* p = ParametersOf(globals);
  if (!p) return;
  drawAtmosphere(p);
  p->cloudHeight = RandomDraw(0x7F, 25, 100);
  p->cloudShadow = RandomDraw(0x1F, 70, 100);
  p->lightingContrast = RandomDraw(0x7F, 0, 100);
  p->terrainRoughness = RandomDraw(0x1F, 40, 70);
  p->spareValue1 = RandomDraw(0x1F, 0, 30);
  p->hurricaneRadius = RandomDraw(0x3F, 5, 50);
  p->hurricaneCount = RandomDraw(0x1F, 0, 30);
  p->hurricaneTwist = RandomDraw(0x3F, 30, 70);
  p->realClouds = RandomDraw(0x01, 0, 1);
  RandomizeColor(&p->landColor);
  RandomizeAndMuteColor(&p->atmosphereColor, 192);
  // In 10 of the 101 possible draws the atmosphere colour goes through a second time, with 128 in
  // place of 192.
  if (RandomDraw(0x7F, 0, 100) > 90) RandomizeAndMuteColor(&p->atmosphereColor, 128);
  RandomizeColor(&p->oceanColor);
  p->seaLevel = RandomDraw(0x7F, 0, 100);
  p->landColorBalance = RandomDraw(0x3F, 30, 70);
  drawCraters(p);
  p->cloudSmoothness = 25;
  p->cloudShear = RandomDraw(0x3F, 50, 100);
  p->cloudGain = RandomDraw(0x7F, 0, 100);
  p->spareValue2 = RandomDraw(0x1F, 0, 20);
  p->iceExtent = RandomDraw(0x7F, 0, 100);
  p->cloudRelief = RandomDraw(0x3F, 20, 80);
  p->randomSeed = QDRandom() & kSeedMask;
  drawColors(p);
  drawLateSettings(p);
}

void GetRandomName(Globals* globals) {
  TParameters* p = ParametersOf(globals);
  if (!p) return;
  // Clearing the whole array leaves no tail of a longer name and supplies the terminator, since
  // the copy stops one byte short of the end.
  std::memset(p->presetName, 0, sizeof p->presetName);
  std::strncpy(p->presetName, kRandomPresetName, sizeof p->presetName - 1);
}

void RandomizeIt(Globals* globals, WindowRef window, int16 item, bool* refresh) {
  if (item != kItemRandomize || !ParametersOf(globals)) return;
  RandomizeSettings(globals);
  showNewSettings(globals, window, refresh);
}

void RandomSeedIt(Globals* globals, WindowRef window, int16 item, bool* refresh) {
  if (item != kItemRandomSeed || !ParametersOf(globals)) return;
  ParametersOf(globals)->randomSeed = QDRandom() & kSeedMask;
  showNewSettings(globals, window, refresh);
}
