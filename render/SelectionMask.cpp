/*
 * Reads one mask sample; the area check comes first, so points outside it give 0 even without a
 * mask.
 */
#include "render/SelectionMask.h"

int32 fetchMaskTruly_Always8(int32 x, int32 y, Globals* globals) {
  if (x < 0 || x > globals->lastColumn || y < globals->firstRow || y > globals->lastRow) return 0;
  const FilterRecord* record = globals->filterRecord;
  if (!record->haveMask || !record->maskData) return 255;
  if (y < globals->maskFirstRow || y > globals->maskLastRow) return 0;
  // The data begins at maskFirstRow: if that is 3, y = 5 reads two rows in.
  return static_cast<const uint8*>(record->maskData)[x + (y - globals->maskFirstRow) * record->maskRowBytes];
}
