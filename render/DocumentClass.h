// The sample format of the host's document, as the renderer sees it.
//
// 8-bit: greyscale or RGB at depth 8 or less; 16-bit: modes 10 and 11 at
// depth 16; 32-bit: everything else (modes 16 and 17, or depth 32). Inside
// the shading a colour channel is a float in units of the channel maximum
// of the class; a setting's 16-bit colour enters as its high byte in 8-bit
// documents and halved in the others.
#pragma once

#include "platform/psapi/PIFilter.h"

enum class DocumentClass { eightBit, sixteenBit, thirtyTwoBit };

DocumentClass DocumentClassOf(const FilterRecord* record);

// The host lets the layer's transparency be edited (filter case 4 or 5):
// the output has an alpha plane at outLayerPlanes.
inline bool EditableTransparency(const FilterRecord* record) {
  return record->filterCase == filterCaseEditTransparencyNoSelection ||
         record->filterCase == filterCaseEditTransparencyWithSelection;
}

struct ShadingScale {
  float channelMaximum;  // C: 255, 32768, 65535
  float halfValue;       // grey mid value of the bump layers: 128, 16384, 32767
  float glintScale;      // 1, 128, 128
};

ShadingScale ShadingScaleOf(DocumentClass documentClass);

// A setting's 16-bit colour component on the shading scale.
inline float ShadingChannel(DocumentClass documentClass, uint16 component) {
  return float(documentClass == DocumentClass::eightBit ? component >> 8 : component >> 1);
}

// The ocean colours' scale of the render preparation: 255 in 8-bit
// documents, 32768 in all others.
inline float PreparationChannelMaximum(DocumentClass documentClass) {
  return documentClass == DocumentClass::eightBit ? 255.0f : 32768.0f;
}

// Sample number index of a host row at base, of 1, 2 (unsigned 16-bit) or 4
// (float) bytes, as a float; and the store of a value into it (truncated for
// the integer sizes).
float LoadHostSample(const uint8* base, int32 index, int32 sampleBytes);
void StoreHostSample(uint8* base, int32 index, int32 sampleBytes, float value);
