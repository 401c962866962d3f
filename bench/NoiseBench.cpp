// Cost of the gradient noise: noise3 one point at a time against noise3x4
// on the same points (an octave series: each point the last scaled by 2),
// and the whole fractal terrain sum at the octave count of a large render.
#include <benchmark/benchmark.h>

#include "render/NoiseBatch.h"
#include "render/SeededNoise.h"
#include "render/Terrain.h"
#include "tests/support/RenderInstance.h"

namespace {

constexpr int kSeries = 1024;

struct NoiseFixture {
  NoiseFixture() {
    init_hash(&instance.globals, 21);
    init_perlin(&instance.globals);
    for (int i = 0; i < kSeries; ++i) {
      float base[3] = {0.37f * float(i % 97) - 12.0f, 0.11f * float(i % 31), -0.23f * float(i % 53)};
      for (int k = 0; k < 4; ++k)
        for (int axis = 0; axis < 3; ++axis) points[i][k][axis] = base[axis] * float(1 << k);
    }
  }
  RenderInstance instance;
  float points[kSeries][4][3];
};

void BM_Noise3OneByOne(benchmark::State& state) {
  NoiseFixture f;
  for (auto _ : state)
    for (int i = 0; i < kSeries; ++i)
      for (int k = 0; k < 4; ++k) benchmark::DoNotOptimize(noise3(f.instance.storage.get(), f.points[i][k]));
  state.SetItemsProcessed(state.iterations() * kSeries * 4);
}
BENCHMARK(BM_Noise3OneByOne);

void BM_Noise3FourAtOnce(benchmark::State& state) {
  NoiseFixture f;
  float values[4];
  for (auto _ : state)
    for (int i = 0; i < kSeries; ++i) {
      noise3x4(f.instance.storage.get(), f.points[i], values);
      benchmark::DoNotOptimize(values);
    }
  state.SetItemsProcessed(state.iterations() * kSeries * 4);
}
BENCHMARK(BM_Noise3FourAtOnce);

void BM_DullTerrain(benchmark::State& state) {
  NoiseFixture f;
  float octaves = float(state.range(0)) + 0.5f;
  float first, alternating;
  for (auto _ : state)
    for (int i = 0; i < kSeries; ++i) {
      float point[3] = {f.points[i][0][0], f.points[i][0][1], f.points[i][0][2]};
      benchmark::DoNotOptimize(DullTerrain(point, 1.584786f, octaves, 0.5f, &first, &alternating, &f.instance.globals));
    }
  state.SetItemsProcessed(state.iterations() * kSeries);
}
BENCHMARK(BM_DullTerrain)->Arg(4)->Arg(9);

}  // namespace
