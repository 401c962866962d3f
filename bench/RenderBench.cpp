// Cost of whole renders in-process: a 1024 x 1024 frame filled by the
// sphere with every feature on (craters, clouds with hurricanes, cities,
// atmosphere) in each layer mode, and the dialog preview's size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "core/TParameters.h"
#include "host/HostSession.h"
#include "plugin/PluginMain.h"
#include "render/PlanetSizes.h"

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

void BM_RenderPreviewSize(benchmark::State& state) {
  for (auto _ : state) renderOnce(kPreviewWidth, kPreviewHeight, layerNormal);
}
BENCHMARK(BM_RenderPreviewSize)->Unit(benchmark::kMillisecond);

}  // namespace
