#include "render/RenderPreparation.h"

#include "core/WorkMemory.h"
#include "pyramids/FilterTables.h"

// Not built yet beyond what the row loop needs: the line buffer, the
// samplers' tables, the stamp images and the row counters. The seeded
// tables and placements come with the planet renderer.
void PrerollManipulation(Globals* globals) {
  FixBuffersThatDependOnOutputDimensions(globals);
  if (globals->result != resultOK) return;
  initGaussianPyrTable(globals);
  FillKesmaCraters(globals);
  globals->currentRow = 0;
  globals->moreRows = 1;
  globals->progressTotal = globals->areaHeight + 1;
  globals->rowsDone = 0;
}
