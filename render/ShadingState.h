// The values the row shading hands from step to step.
//
// twirlies is the per-render record, filled on row 0 (DoRowZeroSetup) and
// only read while rows are shaded; RowConstants are recomputed at the start
// of each row; PixelShade carries one pixel through the shading steps.
// ShadingBand is what one run of consecutive rows owns: its line-buffer
// cells and its scratch. Bands share nothing they write, so several can
// shade at once; every value a pixel needs reaches it through these records.
#pragma once

#include "core/Globals.h"
#include "render/DocumentClass.h"
#include "render/LayerSwitches.h"
#include "render/VectorMath.h"

struct twirlies {
  float imageWidth;     // of the whole image (Globals.imageRect)
  float imageHeight;
  float radius;         // planet radius in working pixels, > 0
  float logRadius;
  uint8 flatMap;
  uint8 litLayer;
  int32 useRealClouds;  // real clouds asked for and loaded
  int32 cloudLevel;
  float cloudLevelFraction;
  int32 terrainLevel;
  float terrainLevelFraction;
  int32 centerX;        // planet centre in working pixels
  int32 centerY;
  float reliefFactor;
  float warpAmplitude;
  float cloudShear;
  LayerSwitches switches;  // what the render's layer mode draws
  int32 zoom;              // the zoom factor, at least 1
  int32 diskLimit4;        // 4 x the planet's whole-pixel radius / zoom, at least 0
  int32 rowWidth;          // pixels per row: the output rectangle's width at row 0
};

// Row r fills the contour accumulators of parity (r + 1) mod 2 and the
// other parity's for the row below.
inline int32 RowParityOf(int32 row) { return (row + 1) & 1; }

// The light of one row (or, in the mural and hypsometric maps, one pixel).
struct RowLight {
  float light[3];       // toward the sun
  float lightFar[3];    // 1000 x light
  float lightTilt;      // 0 .. pi/2: how far the light leans away from the viewer
  float halfVector[3];  // between the light and the viewer
  float terminatorWidth;
  float contrast;
  Matrix3x4 axisRotation;  // carries (0, 1, 0) onto the planet axis
};

// Colours and factors of the surface, clouds and city lights, on the shading scale.
struct SurfaceConstants {
  float landColor[3];
  float landColor2[3];
  float iceColor[3];
  float cloudColor[3];
  float cityColor[3];
  float iceThreshold;     // of sea ice and land ice
  float colorBalance;     // toward the second land colour
  float roughnessScale;   // of the land-colour noise
  float hypsometricGain;  // brightens the hypsometric tint under a tilted light
  float cloudRelief;
};

// The atmosphere's colour and shell of one row.
struct AtmosphereConstants {
  float color[3];
  float thickness;
  float outerRadius;       // of the shell, pixels
  float inverseShell;      // 1 / (1 + thickness)
  float inverseThickness;  // 1 / thickness
  float grazingCosine;     // where a line of sight grazes the planet (negative)
  float backFactor;        // day side of the shell seen from behind
  float behindFactor;
  float glowFactor;        // light bent around the planet when lit from behind
  float contrast;
};

struct RowConstants {
  DocumentClass documentClass;
  ShadingScale scale;
  RowLight light;
  int32 cityCounter;  // running index into the byte table
  bool cloudsOn;      // the layer draws clouds and they have gain and amount
  bool atmosphereOn;  // the layer draws the atmosphere and it has thickness and brightness
  bool editableTransparency;
  SurfaceConstants surface;
  AtmosphereConstants air;
};

// What a row carries from one pixel to the next: the previous pixel's
// height and sea-ice field (-2 at the row's start).
struct RowCarry {
  float height;
  float iceField;
};

// The line buffer's cells of one band: pixel x owns the column at
// base + (x + 1) x stride.
struct LineBufferColumns {
  uint8* base;
  size_t stride;
};

// What one band of rows works with: the render's tables and records (read
// only while bands shade), its own cells, and the last cloud shear rotation
// (the clouds of one pixel share its latitude).
struct ShadingBand {
  Globals* globals;
  const twirlies* v;
  LineBufferColumns columns;
  float shearAngle;  // NaN: none computed yet
  Matrix3x4 shear;
};

// Per pixel: the record the shading steps write and read.
struct RowRecord {
  float heightSq;
  float craterRelief;
  float heightAboveSea;
  float reliefHeight;
  float firstOctave;
  float surfaceHeight;
  float offsetHeight;
  float toCenterX;  // planet centre minus pixel position, pixels
  float toCenterY;
  int32 distance4;  // 4 x the distance from the centre, whole
  float point[3];   // the unit surface point
  float logZ;
  float zSquared;
};

struct PixelShade {
  RowRecord record;
  float light[3];  // the row's light, or the pixel's own in the local-light maps
  float lightFar[3];
  float limbCoverage;
  float lambert;
  float lambertLit;
  float dayFactor;
  float surfaceLight;
  float nightR, nightG, nightB;
  bool litSide;
  float sinLatitude;     // of the point, about the planet axis
  float cosSqLatitude;
  float alternatingSum;  // of the latest terrain or land-noise sum, or the image height
  float offsetPoint[3];
  float octaves;
  float reliefLight;
  float landCoverage;
  float iceCoverage;
  float landIce;
  float landNoise;
  int32 cityByte;
  bool cityLightsBurn;   // decided before the flicker is drawn
  float cityDarkSq;      // (1 - day)^2 of burning city lights
  float cityLight[3];
  float cloudShadow;     // the share of light the clouds above take (0: none)
  float cloudDensity;
  float cloudCover;
  float cloudLight;      // the clouds' own light
  float surface[3];  // the surface colour S
  int32 red, green, blue;
  float opacity;
};
