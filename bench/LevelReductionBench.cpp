// Rebuilding a pyramid's smaller levels from level 0, per kind.
#include <benchmark/benchmark.h>

#include "core/Globals.h"
#include "pyramids/LevelReduction.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"

namespace {

void BM_PaintMipmap(benchmark::State& state) {
  auto kind = int32(state.range(0));
  Globals globals{};
  PyramidDescriptor pyramid{};
  InitPyramidProcs(&pyramid, &globals);
  // The pyramid is disposed only on the path past this check, after the timed loop.
  if (!TryToAllocatePyramid_new(&pyramid, 1024, 1024, kind, kPyrEdgeClamp)) {
    state.SkipWithError("no memory");
    return;
  }
  for (int32 y = 0; y < 1024; ++y)
    for (int32 x = 0; x < 1024; ++x) {
      // Both branches paint the same pattern. At x = 300, y = 5 the integer channels are 44, 5, 41
      // and 255, and the float ones are the same values divided by 255.
      if (kind == kPyrColor128bit)  // float channels, not raw bits
        set_pyramid_sample_point128bit_floats(x, y, &pyramid, 0, float(x & 255) / 255.0f, float(y & 255) / 255.0f,
                                              float((x ^ y) & 255) / 255.0f, 1.0f);
      else
        set_pyramid_sample_pointColor(x, y, &pyramid, 0, x & 255, y & 255, (x ^ y) & 255, 255);
    }
  for (auto _ : state) benchmark::DoNotOptimize(paint_mipmap_of_pyramid(&pyramid));
  // Counts level 0 pixels only, the input of the reduction, not the pixels written to the smaller
  // levels.
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
  DisposePyramidData(&pyramid);
}
BENCHMARK(BM_PaintMipmap)->Arg(kPyrGray8bit)->Arg(kPyrColor32bit)->Arg(kPyrColor64bit)->Arg(kPyrColor128bit)
    ->Unit(benchmark::kMillisecond);

}  // namespace
