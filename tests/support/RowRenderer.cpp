/*
 * Renders into one packed image by pointing the host record's output at each row in turn.
 */
#include "tests/support/RowRenderer.h"

#include "render/RenderPreparation.h"
#include "render/RowShading.h"

std::vector<uint8> RenderRows(RenderInstance& instance) {
  Globals& g = instance.globals;
  std::vector<uint8> image(size_t(g.areaWidth) * size_t(g.areaHeight) * 3, 0);
  PrerollManipulation(&g);
  for (int32 row = 0; row < g.areaHeight; ++row) {
    instance.record.outData = image.data() + size_t(row) * size_t(g.areaWidth) * 3;
    g.shadingRow = row;
    DoSolarRect(&g);
  }
  // The caller takes the image, so the record must not keep pointing into it.
  instance.record.outData = nullptr;
  return image;
}
