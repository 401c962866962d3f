#include "plugin/RenderDriving.h"

#include <string>

#include "core/HostSuites.h"
#include "files/StateFileNames.h"
#include "files/StateFiles.h"
#include "plugin/WorkMemory.h"
#include "render/RenderPreparation.h"
#include "render/RowStep.h"
#include "windows/Alerts.h"

namespace {

// " 3, 7": the dots (numbered as their files) whose keeping this run set
// to `kept`.
std::string dotsChangedTo(const Storage* storage, bool kept) {
  std::string dots;
  for (int32 i = 0; i < kMemoryDotCount; ++i)
    if ((storage->memdotPersistent[i] != 0) == kept && (storage->memdotPersistentRead[i] != 0) != kept)
      dots += (dots.empty() ? " " : ", ") + std::to_string(i);
  return dots;
}

// The map could not be written: the keeping this run changed is lost for
// later runs, and the user is told which (nothing is lost when the run
// changed none).
void reportUnwrittenMap(const Storage* storage, OSErr err) {
  std::string kept = dotsChangedTo(storage, true), dropped = dotsChangedTo(storage, false);
  if (err == noErr || (kept.empty() && dropped.empty())) return;
  std::string explanation = std::string("Writing \"") + kMemoryDotMapFileName + "\" in the Preferences folder failed (error " +
                            std::to_string(err) + (err == fBsyErr ? ": another run held the folder's lock" : "") + ").";
  if (!kept.empty()) explanation += " Memory dot(s)" + kept + ", kept in this run, will not come back in the next run.";
  if (!dropped.empty())
    explanation += " Memory dot(s)" + dropped + ", no longer kept in this run, will still come back in the next run.";
  ShowOSAlertoid("The memory dots kept for later runs could not be saved.", explanation.c_str());
}

// The end of the continue loop: the run is over, by success, abort or error.
void finishRun(Globals* globals) {
  Postroll(globals);
  DoShutDown(globals);
  KillRects(globals);
}

}  // namespace

void CommenceLineByLine(Globals* globals) {
  FilterRecord* record = globals->filterRecord;
  if (CCTestAbortBeforeTheRender(globals)) {
    globals->result = resultUserCancelled;
    return;
  }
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
  if (globals->storage) reportUnwrittenMap(globals->storage, WriteInvocationBracketingSettingsFile(globals));
  dump_Storage(globals);
}
