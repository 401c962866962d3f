#include "render/DialogPreview.h"

void PreviewMechanicsSetup(WindowRef, Globals*) {}
bool uses_previews(const Globals*) { return false; }
bool HostIsIncapableOfZooming(const Globals*) { return true; }
void DetermineBiggestProxyRect(Globals*, const Rect*, Rect*, Rect*) {}
void CalcDefaultProxyScaleFactor(const Rect*, Rect*, int32* factor, Globals*) {
  if (factor) *factor = 1;
}
void SetUpFilterRecordForProxy(Globals*, int32) {}
void ClampProxyOffsets(Globals*, int32) {}
void PreserveProxyCentering(Globals*, int32, int32) {}
void DoPreviewFiltration(Globals*) {}
void CommenceMonolithic(Globals*) {}
void DriveMonolithically(Globals*) {}

void PushRectAndPreviewState(StateStructure* state, Globals* globals) {
  const FilterRecord* r = globals->filterRecord;
  const TParameters* p = ParametersOf(globals);
  *state = {r->inRect, r->outRect, r->maskRect, p->zoomFactor, globals->currentRow, p->panX, p->panY, p->renderMode};
}

void PopRectAndPreviewState(const StateStructure* state, Globals* globals) {
  FilterRecord* r = globals->filterRecord;
  TParameters* p = ParametersOf(globals);
  r->inRect = state->inRect;
  r->outRect = state->outRect;
  r->maskRect = state->maskRect;
  p->zoomFactor = state->zoomFactor;
  globals->currentRow = state->currentRow;
  p->panX = state->panX;
  p->panY = state->panY;
  p->renderMode = state->renderMode;
}
