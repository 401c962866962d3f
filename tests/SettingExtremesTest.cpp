// Every scripted setting at the extremes of its type reaches the renderer
// and a small render still ends normally, in the sphere view and in the
// hypsometric map (the flat map with the most arithmetic on heights). One
// test per scripted key, each key at the type the plug-in itself writes it
// with after a factory run. The sanitizer build checks that nothing
// overflows or strays; a hang shows as the test's time-out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plugin/PluginMain.h"
#include "files/ScriptingDescriptor.h"
#include "host/DescriptorText.h"
#include "host/HostSession.h"
#include "tests/support/BuiltBundle.h"

namespace {

constexpr int32 kSide = 16;

struct ScriptRun {
  int16 result = -1;
  DescriptorItems written;
};

ScriptRun runScripted(const DescriptorItems& played) {
  UseBuiltBundle();
  HostImage document = BlankImage(kSide, kSide, 8, true, false);
  HostOptions options;
  options.playDescriptor = played;
  HostSession session(&PluginMain, document, options);
  ScriptRun run;
  run.result = session.call(filterSelectorParameters);
  if (run.result == 0) run.result = session.runFilter(false);
  std::string error;
  if (run.result == 0) {
    EXPECT_TRUE(session.descriptors().descriptor(&run.written, &error)) << error;
  }
  return run;
}

// The keys and types the plug-in writes after a run with the factory settings.
const DescriptorItems& scriptedKeys() {
  static const DescriptorItems keys = runScripted({}).written;
  return keys;
}

DescriptorItem enumItem(DescriptorKeyID key, DescriptorEnumTypeID type, DescriptorEnumID value) {
  return DescriptorItem{.key = key, .type = typeEnumerated, .enumType = type, .enumValue = value};
}

// The extremes of the key's own type.
std::vector<DescriptorItem> extremesOf(const DescriptorItem& key) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  std::vector<DescriptorItem> items;
  switch (key.type) {
    case typeInteger:
      for (int32 value : {std::numeric_limits<int32>::min(), -1, 1000, std::numeric_limits<int32>::max()})
        items.push_back(DescriptorItem{.key = key.key, .type = typeInteger, .integer = value});
      break;
    case typeFloat:
      for (double value : {-1e30, 1e30, std::nan(""), kInfinity, -kInfinity, 1e300})
        items.push_back(DescriptorItem{.key = key.key, .type = typeFloat, .real = value});
      break;
    case typeBoolean: {
      DescriptorItem item = key;
      item.flag = !key.flag;
      items.push_back(item);
      break;
    }
    case typeEnumerated:
      items.push_back(enumItem(key.key, key.enumType, FourCC("VQ99")));
      items.push_back(enumItem(key.key, key.enumType, 0xFFFFFFFFu));
      items.push_back(enumItem(key.key, 0, FourCC("VQ13")));
      break;
    default:
      ADD_FAILURE() << "a key of an unexpected type: " << FourCCText(key.key);
  }
  return items;
}

// The item a run wrote back for key; a default item when it wrote none.
DescriptorItem writtenItem(const DescriptorItems& written, DescriptorKeyID key) {
  for (const DescriptorItem& item : written)
    if (item.key == key) return item;
  return DescriptorItem{};
}

// The played value reached the settings: the run writes back what it was
// given, as reading converts it (a colour channel keeps its low byte, a
// float becomes single precision, a layer mode not known is passed over).
void expectWrittenBack(const DescriptorItem& played, const DescriptorItems& written, const std::string& name) {
  DescriptorItem item = writtenItem(written, played.key);
  ASSERT_EQ(item.key, played.key) << name;
  if (played.type == typeInteger) {
    EXPECT_TRUE(item.integer == played.integer || item.integer == (played.integer & 255)) << name << ": " << item.integer;
  }
  if (played.type == typeFloat) {
    double magnitude = std::fabs(played.real);
    double single = magnitude > double(std::numeric_limits<float>::max())
                        ? std::copysign(std::numeric_limits<double>::infinity(), played.real)
                        : double(float(played.real));
    EXPECT_TRUE(item.real == single || (std::isnan(item.real) && std::isnan(single))) << name << ": " << item.real;
  }
  if (played.type == typeBoolean) {
    EXPECT_EQ(item.flag, played.flag) << name;
  }
}

}  // namespace

TEST(SettingExtremes, FactoryRunWritesEveryScriptedKey) {
  const DescriptorItems& keys = scriptedKeys();
  ASSERT_EQ(keys.size(), 59u);
  int types[4] = {0, 0, 0, 0};
  for (const DescriptorItem& key : keys) {
    types[0] += key.type == typeInteger;
    types[1] += key.type == typeFloat;
    types[2] += key.type == typeBoolean;
    types[3] += key.type == typeEnumerated;
  }
  // 21 colour channels and 25 other integers, 8 floats, 4 check boxes, the layer mode.
  EXPECT_EQ(types[0], 46);
  EXPECT_EQ(types[1], 8);
  EXPECT_EQ(types[2], 4);
  EXPECT_EQ(types[3], 1);
}

// One test per scripted key, named by the key.
class EveryKeyAtItsExtremes : public testing::TestWithParam<int> {};

TEST_P(EveryKeyAtItsExtremes, RendersSmallImages) {
  DescriptorKeyID key = kScriptKeys[GetParam()];
  DescriptorItem keyType = writtenItem(scriptedKeys(), key);
  ASSERT_EQ(keyType.key, key) << "the factory run wrote no " << FourCCText(key);
  const DescriptorEnumID layerModes[] = {FourCC("VQ01"), FourCC("VQ13")};
  for (const DescriptorItem& extreme : extremesOf(keyType))
    for (DescriptorEnumID layerMode : layerModes) {
      DescriptorItems played{extreme};
      if (key != kLayerModeKey) played.insert(played.begin(), enumItem(kLayerModeKey, kLayerModeType, layerMode));
      std::string name = FormatDescriptorText(played);
      ScriptRun run = runScripted(played);
      ASSERT_EQ(run.result, 0) << name;
      expectWrittenBack(extreme, run.written, name);
    }
}

INSTANTIATE_TEST_SUITE_P(SettingExtremes, EveryKeyAtItsExtremes, testing::Range(0, kScriptKeyCount),
                         [](const testing::TestParamInfo<int>& info) { return "key" + FourCCText(kScriptKeys[info.param]); });
