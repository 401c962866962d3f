#include "plugin/RenderDriving.h"

#include "core/HostSuites.h"
#include "files/StateFiles.h"
#include "plugin/WorkMemory.h"
#include "render/RenderPreparation.h"
#include "render/RowStep.h"

namespace {

// The end of the continue loop: the run is over, by success, abort or error.
void finishRun(Globals* globals) {
  Postroll(globals);
  DoShutDown(globals);
  KillRects(globals);
}

}  // namespace

void CommenceLineByLine(Globals* globals) {
  FilterRecord* record = globals->filterRecord;
  UponFinalFiltrationTasks(globals);
  MaybeAllocatePyramids(globals);
  record->filterRect = globals->imageRect;
  CalcTemporaryDimensions(globals, &record->filterRect, 1);
  PrerollManipulation(globals);
  if (globals->result != resultOK) return;
  globals->rowLoopStarted = 1;
  SetOneRowHighRects(globals);
  if (Advanceable(globals)) globals->result = record->advanceState();
}

void DoContinue(Globals* globals) {
  if (!globals->storage) {
    // Continue without a run in progress: nothing to render into.
    globals->result = filterBadParameters;
    KillRects(globals);
    return;
  }
  bool advanceable = Advanceable(globals);
  while (true) {
    Manipulate1Line(globals);
    if (globals->result != resultOK)
      globals->moreRows = 0;
    else
      SetOneRowHighRects(globals);
    if (!globals->moreRows) break;
    if (!advanceable) return;  // the host delivers the requested row and calls again
    globals->result = globals->filterRecord->advanceState();
    if (globals->result != resultOK) break;
  }
  finishRun(globals);
}

void DoShutDown(Globals* globals) {
  if (globals->storage) WriteInvocationBracketingSettingsFile(globals);
  dump_Storage(globals);
}
