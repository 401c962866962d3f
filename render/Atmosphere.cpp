/*
 * Adds an atmosphere tint to each pixel from constants prepared beforehand.
 * SetUpAtmosphereConstants reads the light and the document class from the same RowConstants, so
 * both must be set before it runs. ShadeAtmosphere places the pixel in the shell, gets the
 * daylight of the near and far halves from shellLight, and adds either flatHaze or the two
 * strengths from sphereScattering to the integer accumulators.
 */
#include "render/Atmosphere.h"

#include <algorithm>
#include <cmath>

#include "core/NumberHelpers.h"
#include "core/Storage.h"
#include "render/SkyGeometry.h"

namespace {

struct ShellLight {
  float front;       // d: the day side of the shell toward the viewer
  float back;        // d': the day side of its far half
  float frontGreen;  // A5, B5: the green and blue of the front
  float frontBlue;
  float backGreen;   // A9, B9
  float backBlue;
};

float smoothStep(float a) { return a * a * (3.0f - 2.0f * a); }

float squared(float v) { return v * v; }

// How much of the shell at cosine g toward the light is in daylight.
float daylight(const AtmosphereConstants& k, float g) {
  if (g > 0.0f) return 1.0f;
  if (g < k.grazingCosine) return 1.0f - k.backFactor;
  // Falls linearly from 1 at g = 0 to 1 - backFactor at grazingCosine: with backFactor 0.5 and
  // grazingCosine -0.4, g = -0.2 gives 0.75.
  return 1.0f - g * k.backFactor / k.grazingCosine;
}

ShellLight shellLight(const AtmosphereConstants& k, const float light[3], float f, float b, float z) {
  ShellLight s;
  s.front = smoothStep(daylight(k, f * light[0] + b * light[1] + z * light[2]));
  s.back = smoothStep(daylight(k, f * light[0] + b * light[1] - z * light[2]));
  // Contrast 0 gives 1 and contrast 1 the full shading. With front 0.5 and contrast 0.4 this is
  // 0.8, so green is scaled by 0.8 and blue by 0.64, which reddens the dim side.
  float g5 = (s.front - 1.0f) * k.contrast + 1.0f;
  float g9 = (k.behindFactor * s.back - 1.0f) * k.contrast + 1.0f;
  s.frontGreen = k.color[1] * g5;
  s.frontBlue = k.color[2] * g5 * g5;
  s.backGreen = k.color[1] * g9;
  s.backBlue = k.color[2] * g9 * g9;
  return s;
}

void addTruncated(int32* accumulator, float amount) {
  *accumulator = SaturatingTruncate(double(*accumulator) + double(amount));
}

void flatHaze(const twirlies& vort, const AtmosphereConstants& k, float thickness, const ShellLight& s, PixelShade* pixel) {
  float h = std::sqrt(squared(squared(s.front)) * thickness);
  if (vort.switches.mode == layerAirColor) pixel->red = pixel->green = pixel->blue = 0;
  addTruncated(&pixel->red, k.color[0] * h);
  addTruncated(&pixel->green, s.frontGreen * h);
  addTruncated(&pixel->blue, s.frontBlue * h);
}

// The lit path through the shell (scattering) and the back glow of a sphere pixel.
void sphereScattering(const AtmosphereConstants& k, float thickness, const float light[3], float f, float b, float z,
                      const ShellLight& s, PixelShade* pixel, float* scattering, float* glow) {
  RowRecord& r = pixel->record;
  float nearest[3], onSphere[3], zLow;
  DistanceFromPointToLine(r.point, light, nearest, &r.zSquared);
  FindCylinderZfromNearest(r.point, nearest, onSphere, &zLow);
  float q = std::sqrt(f * f + b * b);
  // Stays 1 up to the planet's limb and falls outward from there: with thickness 0.25 the limb is
  // at q = 0.8, and q = 0.9 gives 0.6 to the fourth power, about 0.13.
  float profile = squared(squared(std::min(1.0f, 1.0f - (q - k.inverseShell) * k.inverseThickness)));
  float zs = (1.0f + thickness) * z;
  float path = zs - r.point[2];
  float lit, glowPath;
  if (Dot3(onSphere, light) >= 0.0f) {
    lit = path;
    glowPath = zs;
  } else {
    float m = onSphere[2] > 0.0f ? std::max(r.point[2], onSphere[2]) : r.point[2];
    lit = zs - m;
    glowPath = zs;
    if (zLow < 0.0f) {
      float reach = std::max(zs + zLow, 0.0f);
      if (zs == 0.0f) {
        glowPath = reach;
        lit = -m;
      } else {
        glowPath = reach * reach / zs;
      }
    }
  }
  float S = std::max(0.0f, lit);
  // A partly lit path counts by its square: 0.2 lit out of 0.4 gives 0.1, while a fully lit one
  // keeps its length.
  if (path != 0.0f) S = S * S / path;
  S = S * profile * squared(squared(s.front));
  float V = (1.0f - pixel->limbCoverage) * glowPath * profile * squared(squared(s.back)) * k.glowFactor;
  float total = S + V;
  if (total != 0.0f) {
    // Scales both so that their sum becomes the root of the total and their ratio is kept: 0.03
    // and 0.01 become 0.15 and 0.05.
    float root = SqrtQuakeyFloat(total);
    S = S * root / total;
    V = V * root / total;
  }
  float outside = 1.0f - pixel->limbCoverage;
  *scattering = S * outside * 1.6875f + S * 1.3f;
  *glow = std::fabs(V) * outside * 1.6875f + std::fabs(V) * 1.3f;
}

}  // namespace

void SetUpAtmosphereConstants(Globals* globals, const twirlies& vort, RowConstants* constants) {
  const TParameters* p = ParametersOf(globals);
  AtmosphereConstants& k = constants->air;
  float thickness = globals->storage->atmosphereThickness;
  float brightness = float(p->atmosphereBrightness) * 0.04f;
  k.color[0] = ShadingChannel(constants->documentClass, p->atmosphereColor.red) * brightness;
  k.color[1] = ShadingChannel(constants->documentClass, p->atmosphereColor.green) * brightness;
  k.color[2] = ShadingChannel(constants->documentClass, p->atmosphereColor.blue) * brightness;
  k.thickness = thickness;
  k.outerRadius = (thickness + 1.0f) * vort.radius;
  k.inverseShell = 1.0f / (1.0f + thickness);
  k.inverseThickness = thickness > 0.0f ? 1.0f / thickness : 0.0f;
  // The cosine at which light grazing the planet meets the shell's outer edge: thickness 0.25
  // gives -0.6.
  k.grazingCosine = -SqrtQuakeyFloat(1.0f - k.inverseShell * k.inverseShell);
  float lightZ = constants->light.light[2];
  k.backFactor = vort.flatMap ? 1.0f : std::clamp(1.0f - lightZ, 0.0f, 1.0f);
  // Drops from 1 to 0 as lightZ goes from -0.8 to -1, while glowFactor rises from 0 at -0.9 to 1
  // at -1.
  k.behindFactor = 1.0f - std::clamp((-lightZ - 0.8f) * 5.0f, 0.0f, 1.0f);
  k.glowFactor = squared(std::clamp((-lightZ - 0.9f) * 10.0f, 0.0f, 1.0f));
  k.contrast = float(p->lightingContrast) * 0.01f;
  constants->atmosphereOn = vort.switches.atmosphere && thickness > 0.0f && p->atmosphereBrightness != 0;
}

void ShadeAtmosphere(const twirlies& vort, const RowConstants& constants, bool editableTransparency, PixelShade* pixel) {
  bool compositeAlpha = vort.switches.mode == layerComposite && editableTransparency;
  // Set before the early returns, so a pixel outside the shell still has a defined opacity.
  pixel->opacity = compositeAlpha ? pixel->limbCoverage : 0.0f;
  if (!constants.atmosphereOn) return;
  const AtmosphereConstants& k = constants.air;
  const float* light = pixel->light;
  float thickness = k.thickness;
  float f, b, z;
  if (vort.flatMap) {
    f = pixel->record.point[0], b = pixel->record.point[1], z = pixel->record.point[2];
  } else {
    f = pixel->record.toCenterX / k.outerRadius;
    b = pixel->record.toCenterY / k.outerRadius;
    float z2 = 1.0f - (f * f + b * b);
    // Beyond the shell's edge z2 is negative; the negated test also stops a NaN before the root.
    if (!(z2 >= 0.0f)) return;
    z = std::sqrt(z2);
  }
  ShellLight s = shellLight(k, light, f, b, z);
  if (vort.flatMap) {
    flatHaze(vort, k, thickness, s, pixel);
    return;
  }
  float hy, hg;
  sphereScattering(k, thickness, light, f, b, z, s, pixel, &hy, &hg);
  if (compositeAlpha) {
    float ur = (hy + hg) * k.color[0];
    float ug = s.frontGreen * hy + s.backGreen * hg;
    float ub = s.frontBlue * hy + s.backBlue * hg;
    float a = std::clamp((0.3f * ur + 0.59f * ug + 0.11f * ub) * 0.006f / constants.scale.glintScale, 0.0f, 1.0f);
    // Lays the air's opacity over the disk's coverage: 0.5 over 0.5 gives 0.75. The colours are
    // divided by the result, so multiplying them by the opacity gives back the intended light.
    pixel->opacity = a + pixel->limbCoverage * (1.0f - a);
    float divisor = pixel->opacity != 0.0f ? pixel->opacity : 1.0f;
    addTruncated(&pixel->red, ur / divisor);
    addTruncated(&pixel->green, ug / divisor);
    addTruncated(&pixel->blue, ub / divisor);
    return;
  }
  addTruncated(&pixel->red, k.color[0] * hy);
  addTruncated(&pixel->green, s.frontGreen * hy);
  addTruncated(&pixel->blue, s.frontBlue * hy);
  addTruncated(&pixel->red, k.color[0] * hg);
  addTruncated(&pixel->green, s.backGreen * hg);
  addTruncated(&pixel->blue, s.backBlue * hg);
}
