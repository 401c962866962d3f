/*
 * Measures the working area, sizes the line buffer and the host's buffer request from it, clears
 * the run's pointers and loads the terrain and crater images. The sizes build on each other, so
 * CalcTemporaryDimensions comes first, then CalcPermanentDimensions, then MakeBufferRequest.
 * Nullify_buffers binds the image slots that FillKesmaCraters fills.
 */
#include "core/WorkMemory.h"

#include <algorithm>

#include "platform/cf/CFBundle.h"
#include "pyramids/PyramidAllocation.h"
#include "pyramids/StampLoading.h"

void CalcTemporaryDimensions(Globals* globals, const Rect* rect, int32 factor) {
  ParametersOf(globals)->zoomFactor = factor;
  globals->areaWidth = rect->right - rect->left;
  globals->areaHeight = rect->bottom - rect->top;
  globals->firstRow = 0;
  // The last row and column are inclusive: 600 rows end at row 599, and an empty rect gives -1.
  globals->lastRow = globals->areaHeight - 1;
  globals->lastColumn = globals->areaWidth - 1;
}

void CalcPermanentDimensions(Globals* globals) {
  int32 w = globals->areaWidth;
  int32 h = globals->areaHeight;
  // A 1000 x 800 area gives max(2008, 5184) = 5184 columns; the first term wins only for images
  // much taller than wide.
  globals->lineBufferColumns = std::max(2 * (std::max(w, h) + 4), 3 * w + 2184);
}

void MakeBufferRequest(Globals* globals) {
  globals->lineBufferBytes = kLineBufferColumnBytes * globals->lineBufferColumns;
  globals->filterRecord->bufferSpace = globals->lineBufferBytes + kExtraBufferSpace;
}

void Nullify_buffers(Globals* globals) {
  globals->lineBuffer = nullptr;
  globals->lineBufferHandle = nullptr;
  globals->storage = nullptr;
  globals->storageHandle = nullptr;
  InitPyramidProcs(&globals->previewPyramid, globals);
  for (PyramidDescriptor& slot : globals->pyramidSlots) InitPyramidProcs(&slot, globals);
}

bool FillKesmaCraters(Globals* globals) {
  constexpr int32 kGreyOldType = 1;
  CFBundleRef bundle = CFBundleGetMainPluginBundle();
  // The loads below name images by resource number, so the map stays open until the last one.
  ResFileRefNum resources = CFBundleOpenBundleResourceMap(bundle);
  bool loaded = MakePyramidCopyRaw_old(&globals->pyramidSlots[kTerrainPyramidSlot], kTerrainImageResource,
                                       kTerrainImageSide, kTerrainImageSide, kGreyOldType);
  for (int i = 0; i < kCraterPyramidCount; ++i)
    loaded = MakePyramidCopyRaw_old(&globals->pyramidSlots[kFirstCraterPyramidSlot + i],
                                    int16(kFirstCraterResource + i), kCraterImageSide, kCraterImageSide, kGreyOldType);
  if (resources != -1) CFBundleCloseBundleResourceMap(bundle, resources);
  globals->terrainImageSize = kTerrainImageSide;
  return loaded;
}

// Not built yet: the run takes no work memory, so there is nothing to fail.
bool DoGrabbing(Globals*) { return true; }

// Not built yet: no per-run set-up.
void OncePerInvocationTasksNeedingMemory(Globals*) {}
