// Cost of the layered export of a 1024 x 1024 document at 8, 16 and 32
// bits: eleven off-screen layer renders, every channel plane written
// through the byte stream, the merged image, the rename into place and the
// custom icon. Bytes per second count the finished file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "files/FileRefs.h"
#include "platform/files/FileManager.h"
#include "plugin/LayeredExport.h"
#include "tests/support/ExportInstance.h"

namespace {

constexpr int32_t kSide = 1024;

void BM_LayeredExport(benchmark::State& state) {
  auto depth = int(state.range(0));
  std::filesystem::path file = std::filesystem::temp_directory_path() / "kesmara-bench-export.psd";
  ExportInstance instance(kSide, kSide, depth);
  for (auto _ : state) {
    std::ofstream(file) << "old";
    FSRef target;
    FSPathMakeRef(file.c_str(), &target, nullptr);
    uint8 cancelled = 0;
    if (WriteImageFile(&instance.globals, &target, &cancelled, kFileKindPSD) != noErr) {
      state.SkipWithError("the export failed");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(file)));
  state.SetLabel(std::to_string(depth) + "-bit");
  std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(BM_LayeredExport)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(2);
