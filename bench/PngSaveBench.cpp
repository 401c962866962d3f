// Cost of saving the default 1024 x 1024 8-bit RGB planet as a PNG file, as
// `kesmara render -o planet.png` does at the end of a render, on 1 to 8
// threads. The planet is rendered once through the plug-in; each iteration
// encodes it and writes the file. The file's size is reported beside the
// time. The encoding alone is also measured with segments of 64 to 512 KiB,
// the choice that trades compression and one thread's speed for balance
// between threads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/HostSession.h"
#include "host/ImageFiles.h"
#include "host/PngEncoder.h"
#include "host/PluginModule.h"

namespace {

constexpr int32_t kSide = 1024;

// The plug-in's factory planet on a fresh 1024 x 1024 RGB document (an
// empty Preferences folder: no cached settings); no pixels when the module
// cannot be loaded or the render fails.
const HostImage& defaultPlanet() {
  static const HostImage planet = [] {
    std::string prefs = (std::filesystem::temp_directory_path() / "kesmara-bench-prefs-XXXXXX").string();
    if (!mkdtemp(prefs.data())) return HostImage{};
    setenv("KESMARA_PREFS_DIR", prefs.c_str(), 1);
    HostImage document = BlankImage(kSide, kSide, 8, true, false);
    std::string error;
    PluginEntryProc entry = LoadPluginEntry(KESMARA_PLUGIN_MODULE, &error);
    bool rendered = entry && HostSession(entry, document).runFilter() == 0;
    unsetenv("KESMARA_PREFS_DIR");
    std::filesystem::remove_all(prefs);
    return rendered ? document : HostImage{};
  }();
  return planet;
}

void BM_SavePlanetPng(benchmark::State& state) {
  const HostImage& planet = defaultPlanet();
  if (planet.samples.empty()) {
    state.SkipWithError("the planet could not be rendered");
    return;
  }
  std::string path = (std::filesystem::temp_directory_path() / "kesmara-bench-planet.png").string(), error;
  setenv("KESMARA_THREADS", std::to_string(state.range(0)).c_str(), 1);
  for (auto _ : state)
    if (!SaveImageFile(path, planet, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  unsetenv("KESMARA_THREADS");
  state.SetLabel(std::to_string(state.range(0)) + " threads");
  state.counters["file_bytes"] = double(std::filesystem::file_size(path));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(planet.samples.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_SavePlanetPng)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodePlanetPng(benchmark::State& state) {
  const HostImage& planet = defaultPlanet();
  if (planet.samples.empty()) {
    state.SkipWithError("the planet could not be rendered");
    return;
  }
  PngEncoding encoding;
  encoding.threads = int(state.range(0));
  encoding.segmentBytes = size_t(state.range(1)) * 1024;
  std::string bytes, reason;
  for (auto _ : state)
    if (!EncodePng(planet, encoding, &bytes, &reason)) {
      state.SkipWithError(reason.c_str());
      break;
    }
  state.SetLabel(std::to_string(state.range(0)) + " threads, " + std::to_string(state.range(1)) + " KiB segments");
  state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_EncodePlanetPng)
    ->ArgsProduct({{1, 8}, {64, 128, 256, 512}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
