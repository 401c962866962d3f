#include "plugin/OffscreenRender.h"

#include "core/Storage.h"
#include "plugin/RenderDriving.h"
#include "render/RenderPreparation.h"
#include "render/RowStep.h"
#include "render/ShadingPipeline.h"
#include "windows/ProgressWindow.h"

namespace {

constexpr int32 kExtraPollSpacing = 4;  // the row loop polls again on rows not a multiple of 4

// What one layer render changes and puts back: the request state, the
// layer mode, the working area's geometry and the result.
struct LayerRenderState {
  StateStructure request;
  int32 layerMode;
  int32 areaWidth, areaHeight, firstRow, lastRow, lastColumn;
  ResultCode result;
};

LayerRenderState keepLayerState(Globals* g) {
  LayerRenderState s{};
  PushRectAndPreviewState(&s.request, g);
  s.layerMode = ParametersOf(g)->layerMode;
  s.areaWidth = g->areaWidth;
  s.areaHeight = g->areaHeight;
  s.firstRow = g->firstRow;
  s.lastRow = g->lastRow;
  s.lastColumn = g->lastColumn;
  s.result = g->result;
  return s;
}

void restoreLayerState(Globals* g, const LayerRenderState& s) {
  PutBackRectAndPreviewFields(&s.request, g);
  ParametersOf(g)->layerMode = s.layerMode;
  g->areaWidth = s.areaWidth;
  g->areaHeight = s.areaHeight;
  g->firstRow = s.firstRow;
  g->lastRow = s.lastRow;
  g->lastColumn = s.lastColumn;
}

// The user's cancel: the progress window says so and the export is told.
void takeCancel(Globals* g, uint8* cancelled) {
  *cancelled = 1;
  MondoProgressShowCancelling(g);
}

void renderRows(Globals* g, int32 height, uint8* cancelled) {
  for (int32 row = 0; row < height; ++row) {
    if (*cancelled) return;  // the remaining rows are passed over
    if (Manipulate1Line(g)) takeCancel(g, cancelled);
    if (!*cancelled && row % kExtraPollSpacing != 0 && CCTestAbort(g)) takeCancel(g, cancelled);
  }
}

}  // namespace

void RenderLayerOffscreen(Globals* globals, PyramidDescriptor* target, int32 layerMode, uint8* cancelled) {
  // Shading threads read the settings and rectangles changed here: no
  // render's threads run while a layer is set up, and none outlive it (a
  // cancel leaves them shading ahead).
  StopShading(globals);
  LayerRenderState kept = keepLayerState(globals);
  UponFinalFiltrationTasks(globals);
  SetFullsizeRects(globals);
  TParameters* p = ParametersOf(globals);
  p->layerMode = layerMode;
  p->renderMode = renderIntoPyramid;
  globals->storage->targetPyramid = target;
  PrerollManipulation(globals);
  if (globals->result == resultOK) renderRows(globals, target->levelHeight[0], cancelled);
  StopShading(globals);
  // A cancel is the export's to report, through the flag; the run goes on.
  if (*cancelled && globals->result == resultUserCancelled) globals->result = kept.result;
  restoreLayerState(globals, kept);
}
