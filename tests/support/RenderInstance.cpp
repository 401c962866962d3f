/*
 * Fills in by hand the host record and globals that a render reads, and takes them down in the
 * destructor.
 */
#include "tests/support/RenderInstance.h"

#include "core/FactorySettings.h"
#include "plugin/WorkMemory.h"
#include "render/LineBuffer.h"
#include "render/ShadingPipeline.h"
#include "tests/support/PlanetRender.h"

RenderInstance::RenderInstance(int32 width, int32 height, int16 imageMode, int32 depth) {
  UseBuiltBundle();
  record.imageMode = imageMode;
  record.depth = depth;
  // The three grayscale modes have one plane; every other mode gets three.
  record.planes = imageMode == plugInModeGrayScale || imageMode == plugInModeGray16 || imageMode == plugInModeGray32
                      ? 1
                      : 3;
  // The bottom and right edges come last, so 64 x 48 gives {0, 0, 48, 64}.
  record.filterRect = Rect{0, 0, int16(height), int16(width)};
  record.outRect = record.filterRect;
  globals.imageRect = record.filterRect;
  globals.areaWidth = width;
  globals.areaHeight = height;
  globals.storage = storage.get();
  GrabDefaultSettings(&globals);
  FixBuffersThatDependOnOutputDimensions(&globals);
}

RenderInstance::~RenderInstance() {
  StopShading(&globals);  // the render's threads live in the storage
  // The unique_ptr member frees the Storage once this body has finished.
  globals.storage = nullptr;  // ours, not the host's
  dump_Storage(&globals);
}
