/*
 * Converts colours between RGB and HSL, pulls too bright integer colours back into range and makes
 * random ones. Hue runs once round the circle from 0 to 1, split into six sectors.
 * Kyoto_HSL_to_RGB builds on HSL_to_RGB, calling it once to weigh the hue's brightness and again
 * with the adjusted lightness.
 */
#include "render/ColorHelpers.h"

#include <algorithm>

#include "core/NumberHelpers.h"

void RGB_to_HSL(float r, float g, float b, float* hue, float* saturation, float* lightness) {
  *hue = 0.0f;
  *saturation = 0.0f;
  float mx = std::max({r, g, b});
  float mn = std::min({r, g, b});
  *lightness = (mx + mn) / 2.0f;
  float spread = mx - mn;
  if (*lightness <= 0.0f || spread <= 0.0f) return;
  *saturation = *lightness <= 0.5f ? spread / (mx + mn) : spread / (2.0f - mx - mn);
  float rc = (mx - r) / spread;
  float gc = (mx - g) / spread;
  float bc = (mx - b) / spread;
  float h;
  // Pure red takes the first case and gets 5 + 1 = 6, hence hue 1 rather than 0; HSL_to_RGB
  // accepts that as sector 6.
  if (r == mx)
    h = g == mn ? 5.0f + bc : 1.0f - gc;
  else if (g == mx)
    h = b == mn ? 1.0f + rc : 3.0f - bc;
  else
    h = r == mn ? 3.0f + gc : 5.0f - rc;
  *hue = h * 0.16666667f;
}

void HSL_to_RGB(float hue, float saturation, float lightness, float* r, float* g, float* b) {
  float m2 = lightness <= 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
  if (m2 <= 0.0f) {
    *r = *g = *b = 0.0f;
    return;
  }
  float sixHue = 6.0f * hue;
  if (!(sixHue >= 0.0f) || sixHue >= 7.0f) return;  // a negative sector (or none) writes nothing
  int32 sector = int32(sixHue);
  float m1 = 2.0f * lightness - m2;
  float f = sixHue - float(sector);
  float rise = m1 + f * (m2 - m1);
  float fall = m2 - f * (m2 - m1);
  switch (sector) {
    case 0:
    case 6: *r = m2, *g = rise, *b = m1; break;
    case 1: *r = fall, *g = m2, *b = m1; break;
    case 2: *r = m1, *g = m2, *b = rise; break;
    case 3: *r = m1, *g = fall, *b = m2; break;
    case 4: *r = rise, *g = m1, *b = m2; break;
    default: *r = m2, *g = m1, *b = fall; break;
  }
}

void Kyoto_HSL_to_RGB(float hue, float saturation, float lightness, float* r, float* g, float* b, int32 /*flag*/) {
  if (lightness <= 0.0f) {
    *r = *g = *b = 0.0f;
    return;
  }
  // Zeroed because HSL_to_RGB leaves its outputs alone when the hue is out of range.
  float pr = 0.0f, pg = 0.0f, pb = 0.0f;
  HSL_to_RGB(hue, saturation, 0.5f, &pr, &pg, &pb);
  // The weighted brightness at half lightness, which the steps below map to 0.5: for full green y
  // is 0.52, so lightness 0.26 becomes 0.25 and 0.76 becomes 0.75.
  float y = std::clamp(0.28f * pr + 0.52f * pg + 0.2f * pb, 0.0f, 1.0f);
  float hslLightness;
  if (lightness >= 1.0f)
    hslLightness = 1.0f;
  else if (lightness <= y)
    hslLightness = 0.5f * lightness / y;
  else
    hslLightness = 0.5f + 0.5f * (lightness - y) / (1.0f - y);
  HSL_to_RGB(hue, saturation, hslLightness, r, g, b);
}

void CorralBrightnessMAXIMUM(int32* r, int32* g, int32* b, float maximum, float inverseMaximum) {
  int32* channels[3] = {r, g, b};
  float unit[3];
  for (int i = 0; i < 3; ++i) unit[i] = std::max(float(*channels[i]) * inverseMaximum, 0.0f);
  float h = std::max({unit[0], unit[1], unit[2]});
  if (h > 1.0f) {
    float excess = 0.3f * std::max(unit[0] - 1.0f, 0.0f) + 0.59f * std::max(unit[1] - 1.0f, 0.0f) +
                   0.11f * std::max(unit[2] - 1.0f, 0.0f);
    // Overshoot shifts the scaled colour toward white: with maximum 100, (150, 50, 0) has excess
    // 0.15 and t = 0.3 and ends near (100, 53, 30).
    float t = std::min(2.0f * excess, 1.0f);
    for (float& c : unit) {
      float scaled = c / h;
      c = scaled + (1.0f - scaled) * t;
    }
  }
  for (int i = 0; i < 3; ++i) *channels[i] = int32(unit[i] * maximum);
}

void RandomizeColor(RGBColor* color) {
  // The low byte of the draw becomes the high byte, so channels are multiples of 256.
  color->red = uint16(QDRandom() << 8);
  color->green = uint16(QDRandom() << 8);
  color->blue = uint16(QDRandom() << 8);
}

void RandomizeAndMuteColor(RGBColor* color, int32 k) {
  RandomizeColor(color);
  int32 grey = (77 * color->red + 150 * color->green + 28 * color->blue) >> 8;
  // k = 0 keeps the channel and 256 gives grey; with k = 128, (65280, 0, 0) has grey 19635 and
  // becomes (42457, 9817, 9817).
  auto mute = [&](uint16 channel) { return uint16(std::clamp((k * grey + (256 - k) * channel) >> 8, 0, 65535)); };
  color->red = mute(color->red);
  color->green = mute(color->green);
  color->blue = mute(color->blue);
}
