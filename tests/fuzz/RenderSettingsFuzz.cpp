// A small render of any settings bytes: the bytes overlay the factory
// settings record (as far as they reach) and a 16 x 16 RGB image is
// prepared and shaded row by row, as the final render does. Nothing a
// settings record can hold may crash, stray, overflow or hang the render.
//
// Built with KESMARA_FUZZ_ENTRY this file is a libFuzzer target; in the
// normal build it is a test that replays a table of damaged records and
// every input kept under tests/fuzz/corpus/render_settings/ (inputs the fuzzer once
// found faults with) through the same function.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/RenderInstance.h"
#include "tests/support/RowRenderer.h"
#include "tests/support/SanitizedSubset.h"

namespace {

constexpr int32 kSide = 16;

// Renders the settings bytes and gives the image; the final render always
// renders as final.
std::vector<uint8> renderSettingsBytes(const uint8_t* data, size_t size) {
  RenderInstance instance(kSide, kSide);
  TParameters& settings = instance.settings();
  if (size > 0) std::memcpy(&settings, data, std::min(size, sizeof settings));
  settings.renderMode = renderFinal;
  return RenderRows(instance);
}

}  // namespace

#ifdef KESMARA_FUZZ_ENTRY

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  renderSettingsBytes(data, size);
  return 0;
}

#else

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "core/FactorySettings.h"
#include "files/ParameterFields.h"

namespace {

constexpr int32 kMost = std::numeric_limits<int32>::max();
constexpr int32 kLeast = std::numeric_limits<int32>::min();

std::vector<uint8_t> bytesOf(const TParameters& settings) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&settings);
  return std::vector<uint8_t>(bytes, bytes + sizeof settings);
}

// The factory settings of a fresh instance, changed by damage.
std::vector<uint8_t> damagedFactorySettings(const std::function<void(TParameters&)>& damage) {
  RenderInstance instance(kSide, kSide);
  TParameters settings = instance.settings();
  damage(settings);
  return bytesOf(settings);
}

// Every int32 from the first slider to the last at value, in the given layer mode.
void everySliderAt(TParameters& p, int32 value, int32 layerMode) {
  for (size_t offset = PARAMETER_FIELD(atmosphereThickness); offset <= PARAMETER_FIELD(cloudRelief); offset += 4)
    ParameterAt<int32>(&p, offset) = value;
  p.layerMode = layerMode;
}

void everyFloatAt(TParameters& p, float value) {
  for (int i = 0; i < 3; ++i) p.lightDirection[i] = p.planetAxis[i] = value;
  p.planetCenterX = p.planetCenterY = value;
}

}  // namespace

TEST(RenderSettingsFuzz, DamagedRecordsRender) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  std::vector<std::function<void(TParameters&)>> damages;
  for (int32 layerMode = 0; layerMode <= kLastLayerMode + 1; ++layerMode)
    for (int32 value : {kLeast, -1000, -1, 1000, kMost})
      damages.push_back([=](TParameters& p) { everySliderAt(p, value, layerMode); });
  for (float value : {nan, infinity, -infinity, 1e30f, -1e30f, 0.0f})
    for (int32 layerMode : {layerNormal, layerMural, layerHypsometric})
      damages.push_back([=](TParameters& p) {
        everyFloatAt(p, value);
        p.layerMode = layerMode;
      });
  for (int32 value : {kLeast, -1, 0, kMost})
    damages.push_back([=](TParameters& p) {
      p.zoomFactor = p.panX = p.panY = p.randomSeed = value;
      p.cloudSource = p.loadedCloudSource = value;
      p.layerMode = layerHypsometric;
    });
  damages.push_back([](TParameters& p) { std::memset(&p, 0xFF, sizeof p); });
  damages.push_back([](TParameters& p) { std::memset(&p, 0x80, sizeof p); });
  damages.push_back([](TParameters& p) { std::memset(&p, 0x7F, sizeof p); });
  for (size_t index = 0; index < damages.size(); ++index) {
    if (!RunsCase(index, damages.size(), 4)) continue;
    std::vector<uint8_t> bytes = damagedFactorySettings(damages[index]);
    // Damaged or not, the same settings render the same image.
    EXPECT_EQ(renderSettingsBytes(bytes.data(), bytes.size()), renderSettingsBytes(bytes.data(), bytes.size()))
        << "damage " << index;
  }
  // Short records overlay only the first fields.
  const uint8_t few[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
  renderSettingsBytes(few, sizeof few);
  renderSettingsBytes(nullptr, 0);
}

TEST(RenderSettingsFuzz, KeptInputsRender) {
  std::filesystem::path folder = std::filesystem::path(KESMARA_SOURCE_DIR) / "tests/fuzz/corpus/render_settings";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    renderSettingsBytes(bytes.data(), bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0) << "no kept inputs in " << folder;
}

#endif
