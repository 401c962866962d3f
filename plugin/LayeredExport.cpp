/*
 * Runs the layered export around the PSD writer: it saves the request state, describes the
 * document and hands over GenerateOneLayer as the callback that renders one layer into the export
 * pyramid. The caller's cancelled flag travels down to the row loop of the off-screen render.
 * WriteImageFile_Mac brackets the work with the progress window.
 */
#include "plugin/LayeredExport.h"

#include "core/Storage.h"
#include "files/FileRefs.h"
#include "files/PsdWriter.h"
#include "platform/toolbox/Toolbox.h"
#include "plugin/OffscreenRender.h"
#include "windows/Alerts.h"
#include "windows/ProgressWindow.h"

void GenerateOneLayer(Globals* globals, PyramidDescriptor* exportPyramid, int32 index, uint8* cancelled) {
  RenderLayerOffscreen(globals, exportPyramid, kPsdLayerTable[index].layerMode, cancelled);
}

int16 ReallyWritePSDFile(Globals* globals, const FSRef* target, uint8* cancelled) {
  if (!globals->storage || !target) return paramErr;
  StateStructure state;
  PushRectAndPreviewState(&state, globals);
  // RenderLayerOffscreen points this at the export pyramid and does not put it back, so it is kept
  // here and restored once the writer returns.
  PyramidDescriptor* savedTarget = globals->storage->targetPyramid;
  ParametersOf(globals)->renderMode = renderIntoPyramid;
  PSDdoc doc = DescribePsdDocument(globals);
  globals->passCount = doc.layerCount;
  globals->passIndex = 0;
  OSErr err = ReallyWritePSDFile_core(globals, target, cancelled, &doc, GenerateOneLayer);
  globals->storage->targetPyramid = savedTarget;
  PopRectAndPreviewState(&state, globals);
  if (err == kPsdDocumentTooLargeErr) ShowOSAlertoid(kPsdTooLargeMessage, kPsdTooLargeExplanation);
  return err;
}

int16 WriteImageFile(Globals* globals, const FSRef* target, uint8* cancelled, int32 kind) {
  *cancelled = 0;
  return WriteImageFile_Mac(globals, target, cancelled, kind);
}

int16 WriteImageFile_Mac(Globals* globals, const FSRef* target, uint8* cancelled, int32 kind) {
  // Leaving before the progress window is made means there is none to destroy.
  if (kind != kFileKindPSD) return int16(kind);
  CreateMondoProgressWindow(globals);
  int16 err = ReallyWritePSDFile(globals, target, cancelled);
  DestroyMondoProgress(globals);
  SetThemeCursor(kThemeArrowCursor);
  return err;
}
