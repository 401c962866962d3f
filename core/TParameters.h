// The user's settings record.
//
// The host keeps one TParameters in its parameters handle between calls and
// runs; the plug-in makes it once, zero-filled, then writes the factory
// values, and never frees it. Every reader goes through the handle anew
// (ParametersOf) and keeps no pointer across calls. Files and the scripting
// descriptor store it value by value, never as raw bytes, so the layout here
// is free to change.
//
// Slider values are 0..100, check boxes 0 or 1, colours 16-bit per channel.
#pragma once

#include <cstddef>

#include "platform/mactypes/MacTypes.h"

// What a render outputs.
enum OutputLayerMode : int32 {
  layerNormal = 1,
  layerComposite = 2,
  layerLitMap = 3,
  layerMapColor = 4,
  layerLandColor = 5,
  layerLandBump = 6,
  layerOceanMask = 7,
  layerAirColor = 8,
  layerCloudMask = 9,
  layerCloudBump = 10,
  layerCities = 11,
  layerMural = 12,
  layerHypsometric = 13,
  layerBumpWithoutOcean = 14,
};

constexpr int32 kFirstLayerMode = layerNormal;
constexpr int32 kLastLayerMode = layerBumpWithoutOcean;

// The name of a layer mode in file metadata; null outside 1..14.
const char* LayerModeName(int32 layerMode);

// Where rendered pixels go.
enum RenderMode : int32 {
  renderFinal = 0,          // the host's output, row by row
  renderDialogPreview = 1,  // the dialog's zoomed-out proxy
  renderIntoPyramid = 2,    // an off-screen pyramid of the layered export
};

constexpr int kPresetNameBytes = 260;

struct TParameters {
  int32 showDialog;
  uint8 zoomersDirty;
  uint8 undoSlotValid;    // in undo copies only: the copy holds a snapshot
  uint8 undoSlotHasFile;  // in undo copies only: its undo file was written
  float lightDirection[3];
  float planetAxis[3];
  int32 scratch;  // working word of the settings writer and scripting reader
  int32 layerMode;
  int32 zoomFactor;
  int32 renderMode;
  int32 panX;
  int32 panY;
  int32 randomSeed;
  int32 clickPointX;
  int32 clickPointY;
  float planetCenterX;  // fraction of the image width
  float planetCenterY;  // fraction of the image height
  RGBColor landColor;
  RGBColor atmosphereColor;
  RGBColor oceanColor;
  RGBColor landColor2;
  RGBColor iceColor;
  RGBColor cloudColor;
  RGBColor cityLightColor;
  RGBColor spareColor;
  // The 29 consecutive slider, check box and spare values.
  int32 atmosphereThickness;
  int32 cloudHeight;
  int32 cloudShadow;
  int32 lightingContrast;
  int32 planetSize;
  int32 terrainRoughness;
  int32 spareValue1;
  int32 hurricaneRadius;
  int32 hurricaneCount;
  int32 hurricaneTwist;
  int32 atmosphereBrightness;
  int32 realClouds;
  int32 lightFromBehind;
  int32 useTerrainImage;
  int32 seaLevel;
  int32 landColorBalance;
  int32 craterCount;
  int32 craterRadius;
  int32 craterDepth;
  int32 relief;
  int32 cloudAmount;
  int32 cloudGain;
  int32 spareValue2;
  int32 cityDensity;
  int32 cloudSmoothness;
  int32 cloudShear;
  int32 singleLandColor;
  int32 iceExtent;
  int32 cloudRelief;
  // Real clouds and run state.
  int32 cloudSource;        // 0..11
  int32 loadedCloudSource;  // -1: none loaded in this run
  uint8 cloudCacheLoaded;
  char presetName[kPresetNameBytes];  // C string, Mac Roman
};

// The 29 integers from atmosphereThickness to cloudRelief, in order.
constexpr int kSettingIntegerCount = 29;
static_assert(offsetof(TParameters, cloudRelief) - offsetof(TParameters, atmosphereThickness) ==
              (kSettingIntegerCount - 1) * sizeof(int32));

// The preset name a new settings record starts with.
inline constexpr char kDefaultPresetName[] = "Kesmara settings.q1q";
