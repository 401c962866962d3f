// Cost of one whole filter run through the substitute host and the plug-in.
#include <benchmark/benchmark.h>

#include <string>

#include "host/HostSession.h"
#include "host/PluginModule.h"

namespace {

void BM_PluginRun(benchmark::State& state) {
  std::string error;
  PluginEntryProc entry = LoadPluginEntry(KESMARA_PLUGIN_MODULE, &error);
  if (!entry) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto side = int32_t(state.range(0));
  for (auto _ : state) {
    // The document and session are built anew inside the timed loop, so a run does not start from
    // an earlier run's image, and the measured time includes this set-up.
    HostImage document = BlankImage(side, side, 8, true, false);
    HostSession session(entry, document);
    benchmark::DoNotOptimize(session.runFilter());
  }
  // Items are pixels: side 256 counts 65536 per iteration.
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_PluginRun)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
