/*
 * Renders previews and then the final picture within one filter run. RenderPreview opens a window,
 * installs startHook and runs a session on previewEntry, which forwards the selectors to
 * PluginMain except Start. Start is carried out here, with the hook standing where the dialog
 * would be. The hook is shared by the whole file, so only one RenderPreview may run at a time.
 */
#include "tests/support/PreviewRun.h"

#include <gtest/gtest.h>

#include <cstring>

#include "plugin/PluginMain.h"
#include "plugin/RenderDriving.h"
#include "plugin/WorkMemory.h"
#include "platform/toolbox/Windows.h"
#include "platform/toolbox/WindowDrawing.h"
#include "render/DialogPreview.h"
#include "render/RowStep.h"
#include "tests/support/BuiltBundle.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

// A window of 448 x 348 whose preview item is 408 x 308 at (20, 20).
const char kPreviewNib[] = R"({"windows": {"preview": {
  "class": 4, "title": "Preview", "size": [448, 348], "position": [40, 40],
  "controls": [{"kind": "view", "id": 18, "frame": [20, 20, 408, 308], "command": 18}]}}})";

// Kept at file scope because the entry point's fixed signature has no room for a closure.
std::function<void(Globals*)> startHook;

// The data word holds a handle to the Globals, which must already be there when Start comes.
Globals* globalsOf(intptr_t* data) { return reinterpret_cast<Globals*>(*reinterpret_cast<Handle>(*data)); }

// Start as the dialog's run does it: the work memory, the dialog (here the
// hook), then the final render.
void previewEntry(int16 selector, FilterRecord* record, intptr_t* data, int16* result) {
  if (selector != filterSelectorStart) {
    PluginMain(selector, record, data, result);
    return;
  }
  Globals* g = globalsOf(data);
  g->filterRecord = record;
  g->result = 0;
  if (!DoGrabbing(g)) {
    *result = 1;
    return;
  }
  OncePerInvocationTasksNeedingMemory(g);
  startHook(g);
  // A preview that failed leaves its code in g->result, which skips the final render and goes
  // straight to the clean-up.
  if (g->result == 0) {
    ParametersOf(g)->renderMode = renderFinal;
    CommenceLineByLine(g);
  }
  if (g->result != 0) {
    DoShutDown(g);
    KillRects(g);
  }
  *result = g->result;
}

HostImage proxyImage(const FilterRecord* r, int depth, bool colour) {
  int32_t w = r->outRect.right - r->outRect.left, h = r->outRect.bottom - r->outRect.top;
  HostImage image = BlankImage(w, h, depth, colour, false);
  // Rows are copied one by one because the proxy's row stride may be wider than the image's. The
  // depth and colour passed in must match the proxy's layout.
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(image.sampleAddress(0, y, 0), static_cast<const uint8_t*>(r->outData) + size_t(y) * size_t(r->outRowBytes),
                image.rowBytes());
  return image;
}

HostImage canvasImage(WindowRef window) {
  int width = 0, height = 0, rowBytes = 0;
  const uint8_t* pixels = WindowCanvasPixels(window, &width, &height, &rowBytes);
  HostImage image = BlankImage(width, height, 8, true, false);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t argb;
      std::memcpy(&argb, pixels + size_t(y) * size_t(rowBytes) + size_t(x) * 4, 4);
      // The shifts 16, 8 and 0 pick red, green and blue: 0xFF102030 gives 0x10, 0x20, 0x30, and
      // the top byte is dropped.
      for (int c = 0; c < 3; ++c) *image.sampleAddress(x, y, c) = uint8_t(argb >> (16 - 8 * c));
    }
  return image;
}

}  // namespace

PreviewResult RenderPreview(const PreviewRequest& request) {
  UseBuiltBundle();
  PreviewResult out;
  WindowRef window = OpenTestWindow(kPreviewNib, "preview");
  HostImage document = BlankImage(request.width, request.height, request.depth, true, false);
  HostSession session(&previewEntry, document, request.options);
  startHook = [&](Globals* g) {
    TParameters* p = ParametersOf(g);
    if (request.settings) request.settings(*p);
    p->renderMode = renderDialogPreview;
    g->dialogWindow = window;
    PreviewMechanicsSetup(window, g);
    DrawWindowIfNeeded(window);  // the window drawn once, then the preview over it
    size_t before = 0;
    for (int i = 0; i < request.renders && g->result == 0; ++i) {
      // Marks where the latest preview's calls begin. With three previews of five calls each it
      // ends at 10, and calls 10 to 14 are kept.
      before = session.displayCalls().size();
      DoPreviewFiltration(g);
    }
    out.calls.assign(session.displayCalls().begin() + std::ptrdiff_t(before), session.displayCalls().end());
    out.factor = p->zoomFactor;
    // The proxy and the canvas are copied inside the hook, before the final render starts.
    if (g->filterRecord->outData) out.preview = proxyImage(g->filterRecord, request.depth, true);
    out.window = canvasImage(window);
    g->dialogWindow = nullptr;
  };
  out.result = session.runFilter(false);
  // The hook refers to locals of this function, so it must not outlive the call.
  startHook = nullptr;
  DisposeWindow(window);
  out.final = document;
  return out;
}
