// Cost of whole renders in-process: a 1024 x 1024 frame filled by the
// sphere with every feature on (craters, clouds with hurricanes, cities,
// atmosphere) in each layer mode, the same frame shaded on 1 to 8 threads,
// the dialog preview's size on one thread and on eight, and the dialog's
// own preview render from a change to its last row.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/TParameters.h"
#include "host/HostSession.h"
#include "plugin/PluginMain.h"
#include "render/DialogPreview.h"
#include "render/PlanetSizes.h"
#include "tests/support/RenderInstance.h"

namespace {

constexpr int32_t kFullSide = 1024;
constexpr int32_t kPreviewWidth = 408;
constexpr int32_t kPreviewHeight = 308;
constexpr int32_t kFillingSize = 71;  // radius 504 x 1024 / 1000 = 516: the disk fills the frame

void everyFeatureOn(TParameters& p, int32_t layerMode) {
  p.layerMode = layerMode;
  p.planetSize = kFillingSize;
  p.craterCount = 40;
  p.hurricaneCount = 12;
  p.cityDensity = 60;
  p.cloudGain = 50;
  p.cloudAmount = 55;
  p.atmosphereThickness = 40;
  p.atmosphereBrightness = 40;
}

// Pixels of the working area whose centre lies on the planet's disk.
double diskPixels(int32_t width, int32_t height) {
  double radius = double(KesmaAdjustedSunRadius(kFillingSize, width, height)) - 0.5;
  double count = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      double dx = width / 2 - x, dy = height / 2 - y;
      if (dx * dx + dy * dy < radius * radius) ++count;
    }
  return count;
}

void renderOnce(int32_t width, int32_t height, int32_t layerMode) {
  // The stamp images come from the bundle the build made.
  std::filesystem::path module(KESMARA_PLUGIN_MODULE);
  setenv("KESMARA_BUNDLE_DIR", module.parent_path().parent_path().parent_path().c_str(), 0);
  HostImage document = BlankImage(width, height, 8, true, false);
  HostSession session(&PluginMain, document);
  session.call(filterSelectorParameters);
  everyFeatureOn(*reinterpret_cast<TParameters*>(*session.record().parameters), layerMode);
  benchmark::DoNotOptimize(session.runFilter());
}

void BM_RenderLayer(benchmark::State& state) {
  auto layerMode = int32_t(state.range(0));
  for (auto _ : state) renderOnce(kFullSide, kFullSide, layerMode);
  state.SetLabel(LayerModeName(layerMode));
  double disk = layerMode <= layerComposite ? diskPixels(kFullSide, kFullSide) : double(kFullSide) * kFullSide;
  state.counters["time_per_Mpixel"] = benchmark::Counter(
      disk / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderLayer)->DenseRange(kFirstLayerMode, kLastLayerMode)->Unit(benchmark::kMillisecond);

void limitThreads(benchmark::State& state) {
  setenv("KESMARA_THREADS", std::to_string(state.range(0)).c_str(), 1);
  state.SetLabel(std::to_string(state.range(0)) + " threads");
}

void BM_RenderThreads(benchmark::State& state) {
  limitThreads(state);
  for (auto _ : state) renderOnce(kFullSide, kFullSide, layerNormal);
  unsetenv("KESMARA_THREADS");
}
BENCHMARK(BM_RenderThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderPreviewSize(benchmark::State& state) {
  limitThreads(state);
  for (auto _ : state) renderOnce(kPreviewWidth, kPreviewHeight, layerNormal);
  unsetenv("KESMARA_THREADS");
}
BENCHMARK(BM_RenderPreviewSize)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();


// The dialog preview from a change to its last row: a 1224 x 924 image
// seen at factor 3 through a 408 x 308 proxy, rendered whole in process as
// the dialog renders it after each change.
FilterRecord* proxyHost = nullptr;
std::vector<uint8_t> proxyIn, proxyOut;

OSErr serveProxy() {
  FilterRecord* r = proxyHost;
  int32_t rowBytes = (r->outRect.right - r->outRect.left) * r->planes;
  proxyIn.assign(size_t(rowBytes) * size_t(r->inRect.bottom - r->inRect.top), 40);
  proxyOut.assign(size_t(rowBytes) * size_t(r->outRect.bottom - r->outRect.top), 0);
  r->inData = proxyIn.data();
  r->outData = proxyOut.data();
  r->inRowBytes = r->outRowBytes = rowBytes;
  return noErr;
}

OSErr showNothing(const PSPixelMap*, const VRect*, int32_t, int32_t, void*) { return noErr; }

void BM_DialogPreview(benchmark::State& state) {
  limitThreads(state);
  {
    RenderInstance instance(3 * kPreviewWidth, 3 * kPreviewHeight);
    Globals* g = &instance.globals;
    proxyHost = &instance.record;
    instance.record.advanceState = &serveProxy;
    instance.record.displayPixels = &showNothing;
    instance.record.samplingSupport = 1;
    everyFeatureOn(instance.settings(), layerNormal);
    instance.settings().renderMode = renderDialogPreview;
    Rect item{0, 0, int16_t(kPreviewHeight + 8), int16_t(kPreviewWidth + 8)};
    DetermineBiggestProxyRect(g, &instance.record.filterRect, &item, &g->biggestProxyRect);
    SetUpFilterRecordForProxy(g, 3);
    for (auto _ : state) {
      DoPreviewFiltration(g);
      benchmark::DoNotOptimize(proxyOut.data());
    }
    if (g->result != 0) state.SkipWithError("the preview failed");
  }
  unsetenv("KESMARA_THREADS");
}
BENCHMARK(BM_DialogPreview)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
