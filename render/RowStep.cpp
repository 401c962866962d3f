/*
 * Prepares what a render asks of the host and drives its rows one at a time. The working area must
 * be set by CalcTemporaryDimensions, directly or through SetOneRowHighRects or SetFullsizeRects,
 * before Manipulate1Line runs, because that finds the last row from areaHeight. A row step reports
 * progress, shades, refreshes the preview, advances currentRow and then polls for abort. The
 * cadences of progress and abort are counters in Storage, so they carry over from one call to the
 * next.
 */
#include "render/RowStep.h"

#include <algorithm>

#include "core/HostSuites.h"
#include "core/Storage.h"
#include "pyramids/PyramidAllocation.h"
#include "render/PreviewDisplay.h"
#include "render/RowShading.h"
#include "windows/ProgressWindow.h"

namespace {

int16 rowsOf(const Rect& r) { return int16(r.bottom - r.top); }


// Until the row loop has started, the mask request stays empty even when the host has a mask.
bool maskWanted(const Globals* globals) { return globals->filterRecord->haveMask && globals->rowLoopStarted; }

// The empty mask request at the filter area's top-left corner.
Rect emptyMaskRect(const Rect& area) { return Rect{area.top, area.left, area.top, area.left}; }


// How many polls make about kAbortPollPixels of work (the final render
// polls once a row).
int32 pollsBetweenQuestions(const Globals* globals) {
  // Width 4000 gives 32768 / 4000 = 8 polls; width 40000 gives 0, raised to 1; widths up to 1024
  // give 32. The inner max keeps an empty area from dividing by zero.
  return std::clamp(kAbortPollPixels / std::max(globals->areaWidth, 1), 1, kAbortPollInterval);
}

void reportFinalProgress(Globals* globals, int32 done, int32 total) {
  Storage* s = globals->storage;
  int32 counter = s->progressCallCounter % kProgressCallInterval;
  // A jump restarts the cadence: going from row 10 to row 15 sets the counter to 0, so the host is
  // told at once. lastProgressRow moves on every call, so a jump is measured from the previous
  // call, not from the previous report.
  if (done - s->lastProgressRow > kProgressJumpRows) counter = 0;
  FilterRecord* record = globals->filterRecord;
  if ((counter == 0 || done == 0) && record->progressProc) record->progressProc(done, total);
  s->progressCallCounter = counter + 1;
  s->lastProgressRow = done;
}

}  // namespace

void CalcTemporaryDimensions(Globals* globals, const Rect* rect, int32 factor) {
  ParametersOf(globals)->zoomFactor = factor;
  globals->areaWidth = rect->right - rect->left;
  globals->areaHeight = rect->bottom - rect->top;
  globals->firstRow = 0;
  globals->lastRow = globals->areaHeight - 1;
  globals->lastColumn = globals->areaWidth - 1;
}

bool Manipulate1Line(Globals* globals) {
  // Reported before the increment, so the count leaves out the row about to be shaded.
  CCUpdateProgressMulti(globals, globals->rowsDone, globals->progressTotal, globals->passCount);
  globals->rowsDone += 1;
  globals->shadingRow = globals->currentRow;
  DoSolarRect(globals);
  MaybeUpdateProgressivePreview(globals, globals->shadingRow);
  // With areaHeight 100, row 99 clears moreRows and takes currentRow back to 0. The abort poll
  // comes after this, so a cancel during the last row still sets the result.
  if (globals->currentRow == globals->areaHeight - 1) {
    globals->moreRows = 0;
    globals->currentRow = 0;
  } else {
    globals->currentRow += 1;
  }
  bool cancelled = CCTestAbort(globals);
  if (cancelled) globals->result = resultUserCancelled;
  return cancelled;
}

void MaybeAllocatePyramids(Globals* globals) {
  if (ParametersOf(globals)->cloudCacheLoaded) return;
  const Rect& image = globals->imageRect;
  // Real clouds downloaded in this run live in the cloud slot: keep them.
  bool keepClouds = globals->storage && globals->storage->realCloudsLoaded && CloudPyramid(globals)->tileTable;
  // With downloaded clouds to keep, allocation begins at the slot after theirs.
  int32 firstSlot = keepClouds ? kCloudPyramidSlot + 1 : 0;
  if (!AllocateColorPyramids(image.right - image.left, image.bottom - image.top, globals, firstSlot))
    globals->result = resultPyramidAllocationFailed;
}

void SetRequestFormat(FilterRecord* record, Fixed rate) {
  record->inLoPlane = record->outLoPlane = 0;
  record->inHiPlane = record->outHiPlane = int16(record->planes - 1);
  record->inputRate = record->maskRate = rate;
  record->inputPadding = record->outputPadding = record->maskPadding = plugInWantsEdgeReplication;
}

void RememberMaskRows(Globals* globals) {
  const FilterRecord* record = globals->filterRecord;
  globals->maskFirstRow = record->maskRect.top - record->filterRect.top;
  // Inclusive, unlike maskRect.bottom: the empty rect at the area's top gives rows 0 to -1, a
  // range that holds no row. maskRect must be set before this runs.
  globals->maskLastRow = record->maskRect.bottom - record->filterRect.top - 1;
}

void SetOneRowHighRects(Globals* globals) {
  FilterRecord* record = globals->filterRecord;
  const Rect area = record->filterRect;
  CalcTemporaryDimensions(globals, &area, 1);
  // The clamp keeps a stray currentRow within the area; an empty area yields its top row.
  auto row = int16(area.top + std::clamp(globals->currentRow, 0, std::max(rowsOf(area) - 1, 0)));
  record->inRect = record->outRect = Rect{row, area.left, int16(row + 1), area.right};
  if (maskWanted(globals)) {
    // The bottom is exclusive. With the area's top at 10 and currentRow 5, row is 15 and the mask
    // spans 13 to 17, remembered as rows 3 to 6.
    Rect mask{std::max<int16>(int16(row - 2), area.top), area.left, std::min<int16>(int16(row + 2), area.bottom),
              area.right};
    // In an empty area both ends meet at the top, so the request is widened to one row.
    if (mask.bottom <= mask.top) mask.bottom = int16(mask.top + 1);
    record->maskRect = mask;
  } else {
    record->maskRect = emptyMaskRect(area);
  }
  SetRequestFormat(record, kUnitRate);
  RememberMaskRows(globals);
}

void SetFullsizeRects(Globals* globals) {
  FilterRecord* record = globals->filterRecord;
  const Rect area = record->filterRect;
  CalcTemporaryDimensions(globals, &area, 1);
  record->inRect = record->outRect = area;
  record->maskRect = maskWanted(globals) ? area : emptyMaskRect(area);
  SetRequestFormat(record, kUnitRate);
  RememberMaskRows(globals);
}

void KillRects(Globals* globals) {
  FilterRecord* record = globals->filterRecord;
  record->inRect = Rect{};
  record->outRect = Rect{};
  record->maskRect = Rect{};
}

void UponFinalFiltrationTasks(Globals* globals) {
  TParameters* p = ParametersOf(globals);
  p->panX = p->panY = 0;
}

void Postroll(Globals*) {}

bool CCTestAbort(Globals* globals) {
  if (ParametersOf(globals)->renderMode == renderDialogPreview) return false;
  Storage* s = globals->storage;
  // The counter holds the polls since the host was last asked, 0 at first.
  bool due = s->abortPollCounter == 0;
  // The counter moves on before the host is asked and wraps at the interval: with 8 the polls 0, 8
  // and 16 are due, with 1 every poll is.
  s->abortPollCounter = (s->abortPollCounter + 1) % pollsBetweenQuestions(globals);
  if (!due) return false;
  TestAbortProc abort = globals->filterRecord->abortProc;
  // The host's poll also lets the progress window's events through; its
  // Cancel button then cancels the export.
  bool hostAborted = abort && abort();
  return hostAborted || ProgressWindowCancelled(globals);
}

bool CCTestAbortBeforeTheRender(Globals* globals) {
  // Makes the next poll due at once, wherever earlier polls left the counter.
  globals->storage->abortPollCounter = 0;
  return CCTestAbort(globals);
}

void CCUpdateProgressMulti(Globals* globals, int32 done, int32 total, int32 passes) {
  switch (ParametersOf(globals)->renderMode) {
    case renderFinal: reportFinalProgress(globals, done, total); break;
    case renderIntoPyramid: MondoProgressUpdate(globals, done, total, passes); break;
    default: break;  // the dialog preview reports nothing
  }
}
