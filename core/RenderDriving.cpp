#include "core/RenderDriving.h"

// Not built yet: no rows are requested, so the host's image comes back as it went in.
void CommenceLineByLine(Globals*) {}

// Not built yet: with no rows requested the host never asks to continue.
void DoContinue(Globals* globals) { KillRects(globals); }

// Not built yet: a run holds no work memory to release.
void DoShutDown(Globals*) {}

void KillRects(Globals* globals) {
  FilterRecord* record = globals->filterRecord;
  record->inRect = Rect{};
  record->outRect = Rect{};
  record->maskRect = Rect{};
}
