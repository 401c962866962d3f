// Throughput of the 5 x 5 pyramid samplers: windows inside one tile (read
// straight from tile memory) against windows at level edges and tile seams
// (every tap clamped and looked up).
#include <benchmark/benchmark.h>

#include "core/Storage.h"
#include "pyramids/FilterTables.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PixelSamplers.h"
#include "pyramids/PyramidAllocation.h"

namespace {

struct Fixture {
  explicit Fixture(int32 kind) {
    globals.storage = &storage;
    FillGaussianPyrTables(&storage);
    InitPyramidProcs(&pyramid, &globals);
    TryToAllocatePyramid_new(&pyramid, 1024, 1024, kind, kPyrEdgeClamp);
    for (int32 y = 0; y < 1024; ++y)
      for (int32 x = 0; x < 1024; ++x)
        set_pyramid_sample_pointColor(x, y, &pyramid, 0, x & 255, y & 255, (x ^ y) & 255, 255);
    if (kind == kPyrGray8bit)
      for (int32 y = 0; y < 1024; ++y)
        for (int32 x = 0; x < 1024; ++x) set_pyramid_sample_point1(x, y, &pyramid, 0, (x * 3 + y) & 255);
  }
  ~Fixture() { DisposePyramidData(&pyramid); }
  Storage storage{};
  Globals globals{};
  PyramidDescriptor pyramid{};
};

constexpr int kPositions = 1024;

// Sample positions, worked out before timing: inside tiles (fast) or along
// the seam at x = 511.5 and the left edge (clamped).
struct Positions {
  explicit Positions(bool fastPath) {
    for (int i = 0; i < kPositions; ++i) {
      x[i] = fastPath ? 100.0f + float(i % 300) * 0.37f
                      : ((i & 1) ? 511.5f + float(i % 3) * 0.25f : float(i % 3) * 0.3f - 1.0f);
      y[i] = 100.0f + float(i % 200) * 0.41f;
    }
  }
  float x[kPositions];
  float y[kPositions];
};

void BM_Sample1(benchmark::State& state) {
  Fixture f(kPyrGray8bit);
  bool fastPath = state.range(0) != 0;
  Positions at(fastPath);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gauss_pyramid_sample1(&f.globals, &f.pyramid, 0, at.x[i], at.y[i]));
    i = (i + 1) & (kPositions - 1);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(fastPath ? "inside one tile" : "edges and seams");
}
BENCHMARK(BM_Sample1)->Arg(1)->Arg(0);

void BM_Sample4(benchmark::State& state) {
  Fixture f(kPyrColor32bit);
  bool fastPath = state.range(0) != 0;
  Positions at(fastPath);
  int i = 0;
  float c1, c2, c3, c4;
  for (auto _ : state) {
    gauss_pyramid_sample4(&f.globals, &f.pyramid, 0, at.x[i], at.y[i], &c1, &c2, &c3, &c4);
    benchmark::DoNotOptimize(c1 + c2 + c3 + c4);
    i = (i + 1) & (kPositions - 1);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(fastPath ? "inside one tile" : "edges and seams");
}
BENCHMARK(BM_Sample4)->Arg(1)->Arg(0);

}  // namespace
