// Settings through the host's scripting descriptor, against the substitute
// host's descriptor suites: the key table, the conversions of each type, the
// hosts that bring no descriptor and the reader's close error.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/FactorySettings.h"
#include "files/ScriptingDescriptor.h"
#include "host/HostDescriptorSuites.h"
#include "host/HostHandleSuite.h"
#include "tests/support/HandMadeInstance.h"

namespace {

// The text's key table, transcribed on its own: 59 keys in write order.
const char* const kKeysInOrder[] = {
    "0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009", "0010", "0011", "0012",
    "0013", "0014", "0015", "0016", "0017", "0018", "0019", "0020", "0021", "0022", "0023", "0024",
    "24p5", "0025", "0026", "0027", "0028", "0029", "0030", "0031", "0032", "VQky", "0034", "0035",
    "0036", "0037", "0038", "0039", "0040", "0041", "0042", "0043", "0044", "0045", "0046", "0047",
    "0048", "0049", "0050", "0051", "0052", "0053", "0054", "0055", "0056", "0057", "0058"};

// Turns a key spelled as text into its number at run time. Text that does not parse records a
// failure, but the test goes on.
uint32 code(const char* text) {
  uint32 value = 0;
  EXPECT_TRUE(ParseFourCC(text, &value)) << text;
  return value;
}

// Sets only the member that matches the type, here integer; the other members keep their defaults.
// The two builders below follow the same rule.
DescriptorItem integerItem(const char* key, int32 value) {
  return DescriptorItem{.key = code(key), .type = typeInteger, .integer = value};
}
DescriptorItem floatItem(const char* key, double value) {
  return DescriptorItem{.key = code(key), .type = typeFloat, .real = value};
}
DescriptorItem layerItem(DescriptorEnumID value) {
  return DescriptorItem{.key = kLayerModeKey, .type = typeEnumerated, .enumType = kLayerModeType, .enumValue = value};
}

// Joins a hand-made plug-in instance to the substitute handle and descriptor suites. A test plays
// items in as the host, calls the reader or writer on globals(), then looks at settings() or at
// what was written.
class ScriptingDescriptor : public ::testing::Test {
 protected:
  void SetUp() override {
    instance_.record.handleProcs = handles_.procs();
    instance_.record.descriptorParameters = suites_.parameters();
    // The signature matters: under PSP8 or PSP9 the reader passes over a descriptor, so the other
    // tests need a host that is neither.
    instance_.record.hostSig = FourCC("8BIM");
    GrabDefaultSettings(globals());
  }

  Globals* globals() { return &instance_.globals; }
  TParameters& settings() { return instance_.parameters; }
  // Needed before each read that should find a descriptor, because ReadScriptParams disposes of
  // the one it has read.
  void play(const DescriptorItems& items) { suites_.setDescriptor(items); }
  DescriptorItems written() {
    DescriptorItems items;
    std::string error;
    EXPECT_TRUE(suites_.descriptor(&items, &error)) << error;
    return items;
  }
  // The pointer returned points into items, so the vector must outlive its use. An absent key
  // records a failure and gives null.
  const DescriptorItem* writtenItem(const DescriptorItems& items, const char* key) {
    for (const DescriptorItem& item : items)
      if (item.key == code(key)) return &item;
    ADD_FAILURE() << "no key " << key;
    return nullptr;
  }
  // The settings after the factory settings and then values.
  TParameters factoryWith(const std::function<void(TParameters&)>& values) {
    // The factory settings can only be produced inside the instance, so the current settings are
    // set aside here, the factory ones are made in place, and the swap puts both where they
    // belong. The settings under test come out unchanged, and this can be called after a read.
    TParameters expected = settings();
    GrabDefaultSettings(globals());
    std::swap(expected, settings());
    values(expected);
    return expected;
  }

  // The order of declaration counts: suites_ is built from handles_, and the two scopes come last
  // so that they end before the suites they point to are destroyed.
  HandMadeInstance instance_;
  HostHandleSuite handles_;
  HostDescriptorSuites suites_{handles_};
  ActiveScope<HostHandleSuite> activeHandles_{&handles_};
  ActiveScope<HostDescriptorSuites> activeSuites_{&suites_};
};

TEST_F(ScriptingDescriptor, TheKeyTableIsTheTextsInWriteOrder) {
  std::vector<DescriptorKeyID> expected;
  for (const char* key : kKeysInOrder) expected.push_back(code(key));
  std::vector<DescriptorKeyID> table(kScriptKeys, kScriptKeys + kScriptKeyCount);
  EXPECT_EQ(table, expected);
  EXPECT_EQ(kScriptKeys[kScriptKeyCount], 0u) << "ended by 0";

  // The second half checks the writer itself: the keys it emits must follow the same order as the
  // table, not merely be the same set.
  ASSERT_EQ(WriteScriptParams(globals()), noErr);
  std::vector<DescriptorKeyID> keys;
  for (const DescriptorItem& item : written()) keys.push_back(item.key);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(suites_.parameters()->recordInfo, plugInDialogDontDisplay);
}

TEST_F(ScriptingDescriptor, OnlyPlanetSizePresentGivesTheFactorySettingsAndIt) {
  // Values unlike the factory's, so that a reader which only applied the descriptor's items would
  // leave them behind and fail the comparison below.
  settings().planetSize = 3, settings().seaLevel = 4, settings().layerMode = 9;  // overwritten by the factory
  play({integerItem("0014", 80)});
  ASSERT_TRUE(ScriptingParamsAreComing(globals()));
  EXPECT_EQ(ReadScriptParams(globals()), 0);
  TParameters expected = factoryWith([](TParameters& p) { p.planetSize = 80; });
  // Comparing the whole structure also catches a change to a setting this test does not name.
  EXPECT_EQ(std::memcmp(&expected, &settings(), sizeof expected), 0);
  EXPECT_EQ(globals()->result, resultOK) << "the missing keys' -1715 is no error";
  EXPECT_EQ(suites_.parameters()->descriptor, nullptr) << "disposed after reading";
  EXPECT_EQ(suites_.openReaders(), 0);
}

// Each conversion one way and the other.
TEST_F(ScriptingDescriptor, ValuesConvertByTheirType) {
  // Integers become the high byte of a 16-bit colour channel, and the float's double is narrowed
  // to the setting's float.
  play({integerItem("0001", 255), integerItem("0002", 256), floatItem("0039", -0.68),
        DescriptorItem{.key = FourCC("0020"), .type = typeBoolean, .flag = true}, layerItem(FourCC("VQ14")),
        integerItem("9999", 5) /* not a key of ours: passed over */});
  ReadScriptParams(globals());
  EXPECT_EQ(settings().landColor.red, 65280) << "255 << 8";
  EXPECT_EQ(settings().landColor.green, 0) << "256 << 8 cut to 16 bits";
  EXPECT_EQ(settings().lightDirection[0], -0.68f);
  EXPECT_EQ(settings().realClouds, 1);
  EXPECT_EQ(settings().layerMode, layerBumpWithoutOcean);

  // Only this channel is changed before writing; the other values written below are those the read
  // has just left, so 65280 goes back out as 255.
  settings().oceanColor.red = 0x1234;
  ASSERT_EQ(WriteScriptParams(globals()), noErr);
  DescriptorItems items = written();
  EXPECT_EQ(writtenItem(items, "0001")->integer, 255);
  EXPECT_EQ(writtenItem(items, "0007")->integer, 0x12) << "the high byte";
  // The expected value is the float widened again, which is not equal to the double -0.68 that was
  // played.
  EXPECT_EQ(writtenItem(items, "0039")->real, double(-0.68f));
  EXPECT_TRUE(writtenItem(items, "0020")->flag);
  EXPECT_EQ(writtenItem(items, "VQky")->enumValue, FourCC("VQ14"));
  EXPECT_EQ(writtenItem(items, "VQky")->enumType, kLayerModeType);
}

TEST_F(ScriptingDescriptor, LayerModesOutsideTheEnumerationGiveZeroAndNo) {
  struct Case {
    // The modes run from 1 to 14: both ends are tried, then the codes just outside them, then
    // codes of another form. Each of the latter must give 0, not keep the mode of the case before.
    DescriptorEnumID played;
    int32 mode;
  } cases[] = {{FourCC("VQ01"), 1}, {FourCC("VQ14"), 14}, {FourCC("VQ15"), 0}, {FourCC("VQ00"), 0},
               {FourCC("ABCD"), 0}, {FourCC("<NO>"), 0}};
  for (const Case& c : cases) {
    play({layerItem(c.played)});
    ReadScriptParams(globals());
    EXPECT_EQ(settings().layerMode, c.mode) << FourCC("VQ01") << " " << c.played;
  }
  // The same limits in the other direction: 0, 15 and -1 have no code of their own, so the writer
  // still emits the key, with the "no mode" value.
  for (int32 mode : {0, 15, -1}) {
    settings().layerMode = mode;
    ASSERT_EQ(WriteScriptParams(globals()), noErr);
    EXPECT_EQ(writtenItem(written(), "VQky")->enumValue, kNoLayerModeEnum) << mode;
  }
  // Starts at 7 so that the 0 expected afterwards shows the function clears its output even when
  // it refuses.
  int32 out = 7;
  EXPECT_FALSE(qem_EnumToValue(FourCC("XXty"), FourCC("VQ03"), &out)) << "another type";
  EXPECT_EQ(out, 0);
}

TEST_F(ScriptingDescriptor, AValueOfTheWrongTypeKeepsTheFactoryValue) {
  // Both keys are known, but each carries another type than its setting takes: a float for the
  // integer planet size, and an integer for the enumerated layer mode.
  play({floatItem("0014", 80.0), integerItem("VQky", 3)});
  ReadScriptParams(globals());
  EXPECT_EQ(settings().planetSize, 65);
  EXPECT_EQ(settings().layerMode, layerNormal);
}

TEST_F(ScriptingDescriptor, EverySettingSurvivesWritingAndReadingBack) {
  TParameters& p = settings();
  // Channels with a zero low byte survive the trip: 0x3400 is written as 0x34 and read back as
  // 0x3400, whereas 0x34FF would lose its FF.
  p.landColor = {0x1200, 0x3400, 0xFF00};
  p.lightDirection[2] = 0.25f;
  p.planetCenterY = 0.125f;
  p.layerMode = layerCities;
  p.singleLandColor = 1;
  p.cloudSource = 7;
  // Channels travel as their high byte only.
  for (RGBColor* colour : {&p.atmosphereColor, &p.oceanColor, &p.landColor2, &p.iceColor, &p.cloudColor,
                           &p.cityLightColor})
    for (uint16* channel : {&colour->red, &colour->green, &colour->blue}) *channel &= 0xFF00;
  TParameters before = p;
  ASSERT_EQ(WriteScriptParams(globals()), noErr);
  play(written());
  // Spoils two settings after writing, so that they can match again only if the read restores them
  // from the descriptor.
  p.planetSize = 1, p.landColor.red = 0;
  ReadScriptParams(globals());
  // The read sets showDialog from the host's playInfo, not from a key, so it is taken out of the
  // comparison.
  before.showDialog = p.showDialog;
  EXPECT_EQ(std::memcmp(&before, &p, sizeof before), 0);
}

TEST_F(ScriptingDescriptor, PhotoPaintHostsBringNoDescriptorButGetOneWritten) {
  for (const char* host : {"PSP8", "PSP9"}) {
    instance_.record.hostSig = code(host);
    // A descriptor is really there, with 80 for the planet size; the 65 expected below shows that
    // it is ignored because of the signature.
    play({integerItem("0014", 80)});
    settings().showDialog = 1;
    EXPECT_FALSE(ScriptingParamsAreComing(globals()));
    EXPECT_EQ(ReadScriptParams(globals()), 0);
    EXPECT_EQ(settings().planetSize, 65);
    EXPECT_EQ(settings().showDialog, 1) << "as the parameters selector left it";
    ASSERT_EQ(WriteScriptParams(globals()), noErr);
    EXPECT_EQ(written().size(), size_t(kScriptKeyCount));
  }
}

TEST_F(ScriptingDescriptor, ScriptedSettingsComeOnlyWithCompleteSuitesAndADescriptor) {
  EXPECT_FALSE(ScriptingParamsAreComing(globals())) << "no descriptor";
  play({integerItem("0014", 80)});
  EXPECT_TRUE(ScriptingParamsAreComing(globals()));
  EXPECT_TRUE(ScriptingParamsAreComing(globals()));
  EXPECT_EQ(suites_.openReaders(), 0) << "asking opens no reader";
  EXPECT_NE(suites_.parameters()->descriptor, nullptr) << "and leaves the descriptor for reading";

  // The descriptor is still in place, so a single missing reader procedure is what turns the
  // answer to no. The read then returns 1, as it does when the host asks for the dialog, and
  // writing still reports no error.
  suites_.parameters()->readDescriptorProcs->getEnumeratedProc = nullptr;
  EXPECT_FALSE(ScriptingParamsAreComing(globals()));
  EXPECT_EQ(ReadScriptParams(globals()), 1);
  EXPECT_EQ(settings().planetSize, 65);
  EXPECT_EQ(WriteScriptParams(globals()), noErr);
}

TEST_F(ScriptingDescriptor, TheDialogShowsWhenTheHostAsks) {
  for (int16 playInfo : {plugInDialogDisplay, plugInDialogDontDisplay, plugInDialogSilent}) {
    suites_.parameters()->playInfo = playInfo;
    // With no items to apply, the outcome depends on playInfo alone: only plugInDialogDisplay
    // gives 1, both in the return value and in showDialog.
    play({});
    int16 expected = playInfo == plugInDialogDisplay;
    EXPECT_EQ(ReadScriptParams(globals()), expected);
    EXPECT_EQ(settings().showDialog, expected);
  }
}

TEST_F(ScriptingDescriptor, OnlyTheReadersCloseErrorOtherThanMissingKeysIsKept) {
  struct Case {
    OSErr closed;
    ResultCode result;
  } cases[] = {{noErr, resultOK}, {errMissingParameter, resultOK}, {paramErr, paramErr}};
  for (const Case& c : cases) {
    // The instance is shared by all the cases, so the result is reset to keep one case's error out
    // of the next.
    globals()->result = resultOK;
    suites_.setCloseReaderResult(c.closed);
    play({integerItem("0014", 80)});
    ReadScriptParams(globals());
    EXPECT_EQ(globals()->result, c.result) << c.closed;
    // Holds for paramErr too: the values were read before the reader was closed, and a close error
    // does not undo them.
    EXPECT_EQ(settings().planetSize, 80);
  }
}

}  // namespace
