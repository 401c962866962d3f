/*
 * Writes fixed starting values for directions, colours and sliders into the live settings record,
 * one field at a time, so that fields not named here keep their contents.
 */
#include "core/FactorySettings.h"

#include <cmath>

namespace {

constexpr float kLightX = -0.68f;
constexpr float kLightY = -0.68f;

void setColor(RGBColor* color, uint16 red, uint16 green, uint16 blue) {
  *color = RGBColor{red, green, blue};
}

void setDirections(TParameters* p) {
  p->lightDirection[0] = kLightX;
  p->lightDirection[1] = kLightY;
  // The third component completes a unit vector: 1 - 0.4624 - 0.4624 = 0.0752, whose root is about
  // 0.274. The squares of kLightX and kLightY must not add up to more than 1, or the root is NaN.
  p->lightDirection[2] = std::sqrt(1.0f - kLightX * kLightX - kLightY * kLightY);
  p->planetAxis[0] = 0.0f;
  p->planetAxis[1] = -1.0f;
  p->planetAxis[2] = 0.0f;
}

void setColors(TParameters* p) {
  // Channels are 16 bits wide, so 0xFFFF is full strength.
  setColor(&p->landColor, 0x3B1C, 0x42D1, 0x9CC5);
  setColor(&p->atmosphereColor, 0x6BF0, 0x8311, 0x9CC5);
  setColor(&p->oceanColor, 0x0CD9, 0x1721, 0x47F5);
  setColor(&p->landColor2, 0xE3E3, 0xC8C8, 0x9191);
  setColor(&p->iceColor, 0xE1E1, 0xE3E3, 0xEFEF);
  setColor(&p->cloudColor, 0xFFFF, 0xFFFF, 0xFFFF);
  setColor(&p->cityLightColor, 0x70A3, 0x6147, 0x3333);
}

void setSliders(TParameters* p) {
  p->atmosphereThickness = 33;
  p->cloudHeight = 50;
  p->cloudShadow = 80;
  p->lightingContrast = 80;
  p->planetSize = 65;
  p->terrainRoughness = 57;
  p->spareValue1 = 0;
  p->hurricaneRadius = 30;
  p->hurricaneCount = 4;
  p->hurricaneTwist = 50;
  p->atmosphereBrightness = 33;
  p->realClouds = 0;
  p->lightFromBehind = 0;
  p->useTerrainImage = 0;
  p->seaLevel = 50;
  p->landColorBalance = 50;
  p->craterCount = 40;
  p->craterRadius = 50;
  p->craterDepth = 50;
  p->relief = 50;
  p->cloudAmount = 50;
  p->cloudGain = 50;
  p->spareValue2 = 4;
  p->cityDensity = 0;
  p->cloudSmoothness = 57;
  p->cloudShear = 100;
  p->singleLandColor = 0;
  p->iceExtent = 20;
  p->cloudRelief = 50;
}

}  // namespace

void GrabDefaultSettings(Globals* globals) {
  // ParametersOf answers null while the host holds no parameters handle, so that handle must exist
  // before this call.
  TParameters* p = ParametersOf(globals);
  setDirections(p);
  p->layerMode = layerNormal;
  p->randomSeed = 21;
  p->planetCenterX = 0.5f;
  p->planetCenterY = 0.5f;
  setColors(p);
  setSliders(p);
  p->cloudSource = 0;
}
