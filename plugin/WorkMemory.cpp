/*
 * Sizes, allocates, initialises and releases the memory of one run. The sizes worked out during
 * prepare are stored in Globals and used by DoGrabbing at start, after which
 * OncePerInvocationTasksNeedingMemory fills the new Storage from the caches and files.
 * dump_Storage releases it all, both at the end of a run and when grabbing fails halfway.
 */
#include "plugin/WorkMemory.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "clouds/CloudCache.h"
#include "core/RobustMemory.h"
#include "core/Storage.h"
#include "dialog/MemoryDots.h"
#include "files/ScriptingDescriptor.h"
#include "files/StateFiles.h"
#include "plugin/RenderDriving.h"
#include "render/RowStep.h"
#include "pyramids/PyramidAllocation.h"
#include "pyramids/StampLoading.h"
#include "render/LineBuffer.h"
#include "render/ShadingPipeline.h"

namespace {

const BufferProcs* bufferSuite(const Globals* globals) { return globals->filterRecord->bufferProcs; }

}  // namespace

void CalcPermanentDimensions(Globals* globals) {
  int32 w = globals->areaWidth;
  int32 h = globals->areaHeight;
  // The larger of two needs: an area 1000 wide and 800 high gives max(2008, 5184) = 5184 columns,
  // while one 500 wide and 4000 high gives max(8008, 3684) = 8008.
  globals->lineBufferColumns = std::max(2 * (std::max(w, h) + 4), 3 * w + 2184);
}

void MakeBufferRequest(Globals* globals) {
  globals->lineBufferBytes = kLineBufferColumnBytes * globals->lineBufferColumns;
  globals->filterRecord->bufferSpace = globals->lineBufferBytes + kExtraBufferSpace;
}

// Forgets the pointers without freeing anything, so it must not run while a run still holds its
// memory; dump_Storage comes first.
void Nullify_buffers(Globals* globals) {
  globals->lineBuffer = nullptr;
  globals->lineBufferHandle = nullptr;
  globals->storage = nullptr;
  globals->storageHandle = nullptr;
  InitPyramidProcs(&globals->previewPyramid, globals);
  for (PyramidDescriptor& slot : globals->pyramidSlots) InitPyramidProcs(&slot, globals);
}

bool DoGrabbing(Globals* globals) {
  Nullify_buffers(globals);
  const BufferProcs* suite = bufferSuite(globals);
  globals->lineBuffer = static_cast<float*>(RobustNewPtr(globals->lineBufferBytes, &globals->lineBufferHandle, suite));
  // A preview that cannot be had only means there is no preset preview.
  TryToAllocatePyramid_new(&globals->previewPyramid, kPreviewPyramidSide, kPreviewPyramidSide, kPyrColor32bit,
                           kPyrEdgeClamp);
  globals->storage = static_cast<Storage*>(RobustNewPtr(int32(sizeof(Storage)), &globals->storageHandle, suite));
  if (!globals->lineBuffer || !globals->storage) {
    dump_Storage(globals);
    die(globals);
    return false;
  }
  std::memset(globals->storage, 0, sizeof(Storage));
  Storage* s = globals->storage;
  s->cloudWidth = s->cloudHeight = 1;
  s->cloudMaxX = s->cloudMaxY = 0;
  s->realCloudsLoaded = s->urlListLoaded = 0;
  return true;
}

void die(Globals* globals) { KillRects(globals); }

void dump_Storage(Globals* globals) {
  StopShading(globals);  // its threads read what follows
  const BufferProcs* suite = bufferSuite(globals);
  // This descriptor lies inside Storage, so its data has to go before Storage itself is disposed
  // of below.
  if (globals->storage) DisposePyramidData(&globals->storage->memdotPyramid);
  ReleaseLineBuffer(globals);
  DisposePyramidData(&globals->previewPyramid);
  RobustDispose(&globals->storage, &globals->storageHandle, suite);
  for (PyramidDescriptor& slot : globals->pyramidSlots) DisposePyramidData(&slot);
}

void OncePerInvocationTasksNeedingMemory(Globals* globals) {
  Storage* s = globals->storage;
  TParameters* p = ParametersOf(globals);
  InitPyramidProcs(&s->memdotPyramid, globals);
  globals->optionKeyDown = globals->controlKeyDown = 0;
  // Scripted settings take the place of the cached ones; runDialogAndRender reads them later
  // through ReadScriptParams.
  if (!ScriptingParamsAreComing(globals)) Cache2Settings(globals);
  globals->previewWidth = globals->previewHeight = 0;
  p->loadedCloudSource = -1;
  // The cloud source is read only after the cached settings are in the record, so the clouds
  // loaded match those settings.
  Cache2MassagedClouds(globals, p->cloudSource);
  s->urlListLoaded = 0;
  FillKesmaCraters(globals);
  std::fill(std::begin(s->memdotPersistent), std::end(s->memdotPersistent), 0);
  ParametersOf(globals)->cloudCacheLoaded = 0;
  s->undoSlots[0].undoSlotValid = s->undoSlots[1].undoSlotValid = 0;
  globals->undoSlot = 0;
  std::fill(std::begin(s->lightPoint), std::end(s->lightPoint), 0.0f);
  globals->dialogWindow = nullptr;
  NullifyPICT_Memdot_Thumbnail(globals);
  globals->dialogReady = 0;
  // Stays after the clearing of memdotPersistent above, which would otherwise wipe the kept dots
  // this brings in.
  ReadInvocationBracketingSettingsFile(globals);
}
