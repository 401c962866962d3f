/*
 * Rearranges crater records into one array per component, so four craters load at once.
 */
#include "render/CraterSearch.h"

void FillCraterLanes(Storage* storage, int32 count) {
  CraterLanes& lanes = storage->craterLanes;
  // Cleared lanes have radius 0, and the strict test inside (-0, 0) never passes.
  lanes = CraterLanes{};
  for (int32 i = 0; i < count && i < kMaxCraters; ++i) {
    const CraterRecord& crater = storage->craters[i];
    for (int axis = 0; axis < 3; ++axis) {
      lanes.axisU[axis][i] = crater.axisU[axis];
      lanes.axisV[axis][i] = crater.axisV[axis];
    }
    lanes.radius[i] = crater.radius;
  }
}
