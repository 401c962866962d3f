// The layered Photoshop document the plug-in exports: what is being
// written (PSDdoc) and its eleven component layers.
//
// Every layer has four channels (transparency, red, green, blue) at the
// host document's depth of 1, 2 or 4 bytes per channel and covers the whole
// document; layer i (1..11, bottom to top) is rendered with the output layer
// mode of table entry i + firstLayer - 1. Width and height are those of a
// pyramid level (1..32767).
#pragma once

#include "core/Globals.h"

constexpr int32 kPsdLayerCount = 11;
constexpr int32 kPsdChannelsPerLayer = 4;

struct PSDdoc {
  int32 channels;         // per layer: 4
  int32 layerCount;       // 11
  int32 width;
  int32 height;
  int32 firstLayer;       // 0
  int32 bytesPerChannel;  // 1, 2 or 4
};

struct PsdLayerEntry {
  int32 layerMode;   // the OutputLayerMode rendered into the layer
  const char* name;  // the layer's name in the file
};

// Bottom to top.
inline constexpr PsdLayerEntry kPsdLayerTable[kPsdLayerCount] = {
    {3, "lit map"},      {4, "map color"},  {5, "land color"}, {6, "land bump"},
    {14, "bump w/o ocean"}, {7, "ocean mask"}, {8, "air color"},  {9, "cloud mask"},
    {10, "cloud bump"},  {11, "cities"},    {12, "mural"},
};

// 1 for grey or RGB at 8 bits or less, 2 for 16-bit grey or RGB, 4 for the
// 32-bit modes or depth 32, else 1.
int32 PsdBytesPerChannel(int16 imageMode, int32 depth);

// The document for the host's image: the size of Globals.imageRect at the
// host's depth.
PSDdoc DescribePsdDocument(const Globals* globals);
