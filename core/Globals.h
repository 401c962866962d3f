// The per-instance state of the plug-in.
//
// One Globals block lives in the host's data slot as a Memory Manager
// handle, made zero-filled on the first call other than about and never
// freed by the plug-in. Each call works on it in place (the handle is never
// resized), so pointers to it held between calls stay valid. It carries the
// current host record and result, the working-area geometry, the line
// buffer and the pointer to the run's work record Storage (null outside a
// run). TParameters is not here: it lives in the host's parameters handle.
#pragma once

#include "core/ResultCode.h"
#include "core/TParameters.h"
#include "platform/files/FileTypes.h"
#include "platform/psapi/PIFilter.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "pyramids/PyramidDescriptor.h"
#include "windows/QemZReply.h"

struct Storage;  // the work record of one run

struct Globals {
  ResultCode result;
  Rect proxyRect;
  FilterRecord* filterRecord;
  Rect biggestProxyRect;
  int32 defaultProxyScale;
  uint8 navServicesAvailable;
  Storage* storage;
  WindowRef progressWindow;
  QemZReply progressReply;
  int32 firstRow;
  int32 lastRow;
  int32 lastColumn;
  int32 progressTotal;
  int32 rowsDone;
  int32 passCount;
  int32 passIndex;
  int32 currentRow;
  int32 maskFirstRow;
  int32 maskLastRow;
  uint8 moreRows;
  uint8 rowLoopStarted;
  uint8 previewShown;
  Rect imageRect;  // the filter area as prepare saw it
  int32 maxProxyScale;
  int32 lineBufferBytes;
  int32 areaWidth;
  int32 areaHeight;
  int32 previewWidth;
  int32 previewHeight;
  int32 shadingRow;
  int32 lineBufferColumns;
  int32 terrainImageSize;
  int32 hurricanesPlaced;
  int32 cratersPlaced;
  int32 healReplacementIndex;
  BufferID lineBufferHandle;
  BufferID storageHandle;
  float* lineBuffer;
  PyramidDescriptor previewPyramid;  // 128 x 128 preset preview, kPyrColor32bit
  // One-channel 8-bit images: 0 real clouds, 1 terrain, 2..5 craters, 6 and 7 spare.
  PyramidDescriptor pyramidSlots[8];
  int32 dialogOutcome;
  int32 undoSlot;
  WindowRef dialogWindow;
  uint8 dialogReady;
  uint8 optionKeyDown;
  uint8 controlKeyDown;
  uint8 navDialogRan;    // a file dialog has run in this call
  FSRef lastPresetRef;   // the preset last loaded through the open dialog
};

constexpr int kCloudPyramidSlot = 0;
constexpr int kTerrainPyramidSlot = 1;
constexpr int kFirstCraterPyramidSlot = 2;
constexpr int kCraterPyramidCount = 4;

inline PyramidDescriptor* CloudPyramid(Globals* g) { return &g->pyramidSlots[kCloudPyramidSlot]; }
inline PyramidDescriptor* TerrainPyramid(Globals* g) { return &g->pyramidSlots[kTerrainPyramidSlot]; }
inline PyramidDescriptor* CraterPyramid(Globals* g, int i) { return &g->pyramidSlots[kFirstCraterPyramidSlot + i]; }

// The live settings record behind the host's parameters handle; null when
// the host holds none.
inline TParameters* ParametersOf(const Globals* globals) {
  Handle parameters = globals->filterRecord ? globals->filterRecord->parameters : nullptr;
  return parameters ? reinterpret_cast<TParameters*>(*parameters) : nullptr;
}
