// The ".q1q" settings file: our writer against the independent encoder, our
// reader on the encoder's files of older versions (with their conversions),
// truncated, empty and missing files, and saves that fail.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

#include "core/FactorySettings.h"
#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "files/SettingsFile.h"
#include "platform/mactypes/MacErrors.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HandMadeInstance.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SettingsEncoder.h"
#include "tests/support/WithoutRoot.h"

namespace {

constexpr size_t kFactoryFileBytes = 4 * kSettingsFileWordCount + 4;  // the words, then "no preview"

// Each test gets its own instance and folder and starts from the factory settings. settings() and
// globals() lead to the same record, so what GrabDefaultSettings or a load changes through the
// globals shows up in settings().
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override { GrabDefaultSettings(&instance_.globals); }

  TParameters& settings() { return instance_.parameters; }
  Globals* globals() { return &instance_.globals; }

  // Writes the live settings as the file name (made first when missing).
  OSErr save(const std::string& name) {
    // WriteSettingsFile answers fnfErr for a file that does not exist, so a new name needs an
    // empty file before the save.
    if (!folder_.exists(name)) folder_.write(name, "");
    FSRef ref = folder_.refOf(name);
    return WriteSettingsFile(globals(), &ref);
  }
  OSErr load(const std::string& name, int16 mode = kReadSettingsAndPreview) {
    FSRef ref = folder_.refOf(name);
    // Starting at 7 shows that the reader sets the flag to 0 itself and does not just leave it
    // alone.
    uint8 previewLoaded = 7;
    OSErr err = ReadSettingsFileSwitchably(globals(), &ref, mode, &previewLoaded);
    EXPECT_EQ(previewLoaded, 0) << "no preview is ever loaded yet";
    return err;
  }
  // The encoder's file for arguments, or an empty name when it cannot run.
  std::string encode(const std::string& arguments, const std::string& name = "encoded.q1q") {
    // The optional holds the error text, so an empty optional means success. ADD_FAILURE does not
    // end the test, which is why callers check the returned name before they load it.
    if (std::optional<std::string> failure = EncodeSettingsFile(arguments, folder_.pathOf(name))) {
      ADD_FAILURE() << *failure;
      return "";
    }
    return name;
  }

  HandMadeInstance instance_;
  ScratchFolder folder_;
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and let the test run on.
#define REQUIRE_ENCODER() \
  if (!SettingsEncoderPython()) GTEST_SKIP() << "no python3 runs tests/tools/q1q_encoder.py"

bool sameColour(const RGBColor& a, const RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST_F(SettingsFile, FactorySettingsGiveTheEncodersBytes) {
  REQUIRE_ENCODER();
  ASSERT_EQ(save("ours.q1q"), noErr);
  std::string theirs = encode("--version 40");
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(folder_.read("ours.q1q").size(), kFactoryFileBytes);
  EXPECT_EQ(HexOfFileByXxd(folder_.pathOf("ours.q1q")), HexOfFileByXxd(folder_.pathOf(theirs)));
  EXPECT_EQ(settings().scratch, 0);
}

TEST_F(SettingsFile, ChangedSettingsGiveTheEncodersBytes) {
  REQUIRE_ENCODER();
  settings().landColor = {1, 2, 0xFFFF};
  settings().cloudColor = {1, 2, 3};
  settings().lightDirection[0] = -0.29f;  // 0.28999999 as a float: -28
  settings().planetAxis[2] = 0.999f;
  settings().planetCenterX = 0.1f;
  settings().layerMode = layerHypsometric;
  settings().realClouds = 1;
  settings().randomSeed = -5;
  ASSERT_EQ(save("ours.q1q"), noErr);
  // The encoder takes a vector whole, so the components not changed above are spelled out with
  // their factory values, and layerMode=13 stands for layerHypsometric. A change to those factory
  // values has to be repeated here.
  std::string theirs = encode(
      "--set landColor=1,2,65535 cloudColor=1,2,3 lightDirection=-0.29,-0.68,0.27422616 planetAxis=0,-1,0.999 "
      "planetCenterX=0.1 layerMode=13 realClouds=1 randomSeed=-5");
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(HexOfFileByXxd(folder_.pathOf("ours.q1q")), HexOfFileByXxd(folder_.pathOf(theirs)));
}

// Writing then reading gives back every setting the file holds (vectors to
// within 0.01, the centre to within 1/65536) and leaves the others alone.
TEST_F(SettingsFile, RandomSettingsSurviveARoundTrip) {
  // The fixed seed repeats the same engine output on each run, but the standard leaves the
  // distributions to the library, so another standard library may test other values.
  std::mt19937 random(1234);
  for (int round = 0; round < 20; ++round) {
    TParameters& p = settings();
    // The slider fields below mask the draw to 0..255 and then take it modulo 101, so a negative
    // draw is fine: -1 becomes 255 and then 53.
    std::uniform_int_distribution<int32> value(-1000, 1000);
    std::uniform_int_distribution<int> channel(0, 0xFFFF);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Within the sliders' range: a number no slider can show is held to it.
    for (int32* field = &p.atmosphereThickness; field <= &p.cloudRelief; ++field) *field = (value(random) & 0xFF) % 101;
    for (RGBColor* colour : {&p.landColor, &p.atmosphereColor, &p.oceanColor, &p.landColor2, &p.iceColor,
                             &p.cloudColor, &p.cityLightColor, &p.spareColor})
      *colour = RGBColor{uint16(channel(random)), uint16(channel(random)), uint16(channel(random))};
    for (int i = 0; i < 3; ++i) p.lightDirection[i] = unit(random), p.planetAxis[i] = unit(random);
    p.planetCenterX = unit(random), p.planetCenterY = unit(random);
    // Twenty rounds take the layer mode through 1 to 14, then 1 to 6 again, so each mode is
    // written at least once.
    p.layerMode = 1 + round % 14;
    p.randomSeed = value(random), p.cloudSource = round % 12;
    p.realClouds = p.lightFromBehind = p.useTerrainImage = p.singleLandColor = round % 2;
    // This must be a copy, because p refers to the live record that the next steps reset and
    // reload.
    TParameters written = p;
    ASSERT_EQ(save("round.q1q"), noErr);

    // Going back to the factory settings before the load means that a match below comes from the
    // file and not from values left in memory.
    GrabDefaultSettings(globals());
    // The file does not hold these three fields, so they get marks that the load must leave in
    // place.
    p.zoomFactor = 3, p.showDialog = 1;
    std::strcpy(p.presetName, "kept.q1q");
    ASSERT_EQ(load("round.q1q"), noErr);
    // The integers are reached by stepping from atmosphereThickness, so the record must keep
    // kSettingIntegerCount int32 fields in a row there. A field of another type among them would
    // break this loop.
    for (int i = 0; i < kSettingIntegerCount; ++i)
      EXPECT_EQ((&p.atmosphereThickness)[i], (&written.atmosphereThickness)[i]) << "integer " << i;
    for (auto colour : {&TParameters::landColor, &TParameters::atmosphereColor, &TParameters::oceanColor,
                        &TParameters::landColor2, &TParameters::iceColor, &TParameters::cloudColor,
                        &TParameters::cityLightColor, &TParameters::spareColor})
      EXPECT_TRUE(sameColour(p.*colour, written.*colour));
    for (int i = 0; i < 3; ++i) {
      // Vectors are stored as hundredths with the rest cut off, so a component can lose almost
      // 0.01: 0.83 comes back as 0.82.
      EXPECT_NEAR(p.lightDirection[i], written.lightDirection[i], 0.01);
      EXPECT_NEAR(p.planetAxis[i], written.planetAxis[i], 0.01);
    }
    EXPECT_NEAR(p.planetCenterX, written.planetCenterX, 1.0 / 65536);
    EXPECT_NEAR(p.planetCenterY, written.planetCenterY, 1.0 / 65536);
    EXPECT_EQ(p.layerMode, written.layerMode);
    EXPECT_EQ(p.randomSeed, written.randomSeed);
    EXPECT_EQ(p.cloudSource, written.cloudSource);
    EXPECT_EQ(p.zoomFactor, 3);
    EXPECT_EQ(p.showDialog, 1);
    EXPECT_STREQ(p.presetName, "kept.q1q");
  }
}

// Files of older versions, written by the encoder word for word, with what
// the reader makes of them. Before each load the record holds the factory
// settings with the distinct values of setPrevious, so that a value the file
// does not hold shows.
struct OldFileCase {
  const char* why;
  // Without --version the encoder writes version 40, and --word overwrites single words, counted
  // from 1, the first being the version.
  std::string arguments;
  // Runs on the live settings once the load has returned.
  std::function<void(TParameters&)> check;
};

// The checks in kOldFiles use these numbers directly, such as 99 for the random seed and 40 in the
// relief of version 1, so a change here has to be followed there.
void setPrevious(TParameters& p) {
  p.layerMode = layerCities;
  p.cloudRelief = 40;
  p.cityDensity = 70;
  p.craterCount = 12;
  p.randomSeed = 99;
  p.planetCenterX = 0.3f;
  p.planetCenterY = 0.7f;
  p.cityLightColor = {9, 9, 9};
  p.lightDirection[0] = 0.125f;
}

// Neighbouring cases pin where a rule ends: layer modes come down to 1 or 2 up to version 30 and
// are kept at 32, and the planet centre is missing at 29 and read at 30. A new conversion needs a
// case on both sides of its version.
const OldFileCase kOldFiles[] = {
    {"version 1: 36 words; balances inverted, version-6 and version-20 settings filled in, atmosphere x 10/3, "
     "relief 50 x cloudRelief / 100",
     "--version 1 --set landColor=0x1000,0x2000,0x3000 landColorBalance=30 atmosphereThickness=33 "
     "terrainRoughness=80 craterCount=5",
     [](TParameters& p) {
       EXPECT_EQ(p.landColorBalance, 70);
       EXPECT_EQ(p.layerMode, layerComposite) << "11 becomes 2";
       EXPECT_TRUE(sameColour(p.cloudColor, RGBColor{0x1000, 0x2000, 0x3000})) << "the land colour";
       EXPECT_EQ(p.iceExtent, 100);
       EXPECT_EQ(p.atmosphereBrightness, 50);
       // The file says 80 here and 5 for craterCount, yet both are replaced: for a version this
       // old the filled-in value wins over the one read.
       EXPECT_EQ(p.terrainRoughness, 57);
       EXPECT_EQ(p.craterCount, 0);
       EXPECT_EQ(p.cityDensity, 0);
       EXPECT_EQ(p.atmosphereThickness, 110);
       // The 40 comes from setPrevious, as the file holds no cloud relief. It is not inverted
       // either, since 60 would give a relief of 30.
       EXPECT_EQ(p.relief, 20) << "50 x 40 / 100";
       EXPECT_EQ(p.randomSeed, 99) << "not in the file";
       EXPECT_FLOAT_EQ(p.lightDirection[0], 0.125f) << "not in the file";
     }},
    {"version 8: the terrain-image flag + 1, cloud relief inverted, vectors read",
     "--version 8 --set useTerrainImage=1 cloudRelief=30 layerMode=5 lightDirection=-0.5,0.25,0.83 "
     "atmosphereThickness=10",
     [](TParameters& p) {
       EXPECT_EQ(p.useTerrainImage, 2);
       EXPECT_EQ(p.cloudRelief, 70);
       EXPECT_EQ(p.layerMode, layerNormal) << "anything but 11 becomes 1";
       EXPECT_FLOAT_EQ(p.lightDirection[0], -0.5f);
       EXPECT_FLOAT_EQ(p.lightDirection[2], 0.82f) << "0.83 is 0.829999983 as a float: stored as 82";
       // The inversion has to come first: the file's 30 becomes 70 and then gives 35, while 30
       // itself would give 15.
       EXPECT_EQ(p.relief, 35) << "50 x 70 / 100";
       EXPECT_EQ(p.atmosphereThickness, 33);
       EXPECT_EQ(p.iceExtent, 20) << "read: version 8 is not filled in";
       EXPECT_EQ(p.randomSeed, 99);
     }},
    {"version 24: relief from the file times cloud relief; no version-20 or version-23 filling",
     "--version 24 --set relief=80 cloudRelief=50 atmosphereThickness=30 cityDensity=60 terrainRoughness=70 "
     "cityLightColor=0x1111,0x2222,0x3333 landColorBalance=30",
     [](TParameters& p) {
       // 80 x 50 / 100: the file's own relief takes the place of the fixed 50 used for versions 1
       // and 8.
       EXPECT_EQ(p.relief, 40);
       EXPECT_EQ(p.atmosphereThickness, 30);
       EXPECT_EQ(p.cityDensity, 60);
       EXPECT_EQ(p.terrainRoughness, 70);
       // Kept as stored, while the same 30 in a version-1 file becomes 70.
       EXPECT_EQ(p.landColorBalance, 30);
       EXPECT_TRUE(sameColour(p.cityLightColor, RGBColor{0x1111, 0x2222, 0x3333}));
     }},
    {"version 25 with a legacy picture (64 x 32): the words after it read in their places",
     "--version 25 --legacy --set cityLightColor=0x4444,0x5555,0x6666 relief=80 cityDensity=60 layerMode=11",
     [](TParameters& p) {
       // This colour lies after the picture, so it comes out right only if the reader passes over
       // exactly the picture's bytes.
       EXPECT_TRUE(sameColour(p.cityLightColor, RGBColor{0x4444, 0x5555, 0x6666}));
       EXPECT_EQ(p.relief, 80);
       EXPECT_EQ(p.cityDensity, 60);
       EXPECT_EQ(p.layerMode, layerComposite);
       EXPECT_FLOAT_EQ(p.planetCenterX, 0.3f);
     }},
    {"version 8 at the ends of int32: the numbers are held to the sliders' range before the conversions",
     "--version 8 --set landColorBalance=-2147483648 cloudRelief=-2147483648 atmosphereThickness=2147483647",
     [](TParameters& p) {
       // Without that first step, 100 minus -2^31 would overflow an int32.
       EXPECT_EQ(p.landColorBalance, 100) << "100 - 0: -2^31 is held to 0 first";
       EXPECT_EQ(p.cloudRelief, 100);
       // The result is not held to the range again, so a converted thickness may exceed 100.
       EXPECT_EQ(p.atmosphereThickness, 333) << "100 x 10/3";
       EXPECT_EQ(p.relief, 50) << "50 x 100 / 100";
     }},
    {"version 29: no planet centre", "--version 29 --set layerMode=12 landColor=1,2,3",
     [](TParameters& p) {
       EXPECT_EQ(p.layerMode, layerNormal);
       EXPECT_TRUE(sameColour(p.landColor, RGBColor{1, 2, 3}));
       EXPECT_FLOAT_EQ(p.planetCenterX, 0.3f);
       EXPECT_FLOAT_EQ(p.planetCenterY, 0.7f);
     }},
    {"version 30: the land colour is (7710, 15420, 7710) whatever the file says",
     "--version 30 --set landColor=1,2,3 planetCenterX=0.25 layerMode=11", [](TParameters& p) {
       // The versions tested on either side, 29 and 32, keep the file's 1, 2, 3.
       EXPECT_TRUE(sameColour(p.landColor, RGBColor{7710, 15420, 7710}));
       EXPECT_FLOAT_EQ(p.planetCenterX, 0.25f);
       EXPECT_EQ(p.layerMode, layerComposite);
     }},
    {"version 32: layer modes are kept from here on", "--version 32 --set layerMode=12 landColor=1,2,3",
     [](TParameters& p) {
       EXPECT_EQ(p.layerMode, layerMural);
       EXPECT_TRUE(sameColour(p.landColor, RGBColor{1, 2, 3}));
     }},
    {"the two cloud colours differ: the second is kept", "--word 34=7 35=8 36=9", [](TParameters& p) {
       // Words 34 to 36 hold the second cloud colour, and words 31 to 33 the first, which --word
       // leaves alone here.
       EXPECT_TRUE(sameColour(p.cloudColor, RGBColor{7, 8, 9}));
     }},
    {"a version above 40 reads like 40", "--word 1=99 --set planetSize=81", [](TParameters& p) {
       EXPECT_EQ(p.planetSize, 81);
       // The 0.5 comes from the file, since setPrevious had put 0.3 there. A higher version number
       // therefore still has its planet centre read.
       EXPECT_FLOAT_EQ(p.planetCenterX, 0.5f);
     }},
    {"a file ending inside word 33: the words before it load, every later setting keeps its value",
     "--set cloudColor=0x0101,0x0202,0x0303 planetSize=81 --truncate-after-bytes 130", [](TParameters& p) {
       // 130 bytes are 32 whole words and two bytes more. Red and green are words 31 and 32 and
       // load, while blue is the cut word 33 and keeps its factory value.
       EXPECT_EQ(p.planetSize, 81);
       EXPECT_EQ(p.cloudColor.red, 0x0101);
       EXPECT_EQ(p.cloudColor.green, 0x0202);
       EXPECT_EQ(p.cloudColor.blue, 0xFFFF) << "its read failed";
       EXPECT_FLOAT_EQ(p.lightDirection[0], 0.125f);
       EXPECT_FLOAT_EQ(p.planetCenterX, 0.3f);
       EXPECT_TRUE(sameColour(p.cityLightColor, RGBColor{9, 9, 9}));
       // The value of setPrevious stays as it is.
       EXPECT_EQ(p.layerMode, layerCities);
       EXPECT_EQ(p.randomSeed, 99);
     }},
    {"a version-10 file ending after word 24: no conversion touches the values it did not hold",
     "--version 10 --set landColorBalance=30 useTerrainImage=1 --truncate-after-bytes 96", [](TParameters& p) {
       EXPECT_EQ(p.landColorBalance, 50) << "not read, so not inverted";
       // 96 bytes end after word 24, before this flag. Adding 1 regardless would turn the factory
       // 0 into 1, and reading the file's 1 would give 2.
       EXPECT_EQ(p.useTerrainImage, 0);
       EXPECT_EQ(p.atmosphereThickness, 110) << "read, so rescaled";
       EXPECT_EQ(p.cityDensity, 0);
     }},
};

TEST_F(SettingsFile, OlderAndDamagedFilesLoadAsTheFormatSays) {
  REQUIRE_ENCODER();
  for (const OldFileCase& c : kOldFiles) {
    SCOPED_TRACE(c.why);
    std::string name = encode(c.arguments);
    ASSERT_FALSE(name.empty());
    GrabDefaultSettings(globals());
    // This has to follow GrabDefaultSettings, which would otherwise overwrite the marks.
    setPrevious(settings());
    // A file that is cut short still answers noErr; an empty one gets an error of its own, as
    // EmptyAndMissingFilesChangeNothing checks.
    EXPECT_EQ(load(name), noErr);
    c.check(settings());
  }
}

TEST_F(SettingsFile, PreviewsArePassedOverAndTheirSizeRecorded) {
  REQUIRE_ENCODER();
  ASSERT_EQ(encode("--version 25 --legacy --legacy-size 300x7", "legacy.q1q"), "legacy.q1q");
  ASSERT_EQ(load("legacy.q1q"), noErr);
  // The file says 300 x 7: the width is held to 128, while the height of 7 is recorded as it is.
  EXPECT_EQ(globals()->previewWidth, 128) << "clamped";
  EXPECT_EQ(globals()->previewHeight, 7);
  // Loading a file without a preview second shows that the reader sets the size back to 0 and does
  // not keep 128 x 7 from the load before.
  ASSERT_EQ(encode("--version 40", "plain.q1q"), "plain.q1q");
  ASSERT_EQ(load("plain.q1q"), noErr);
  EXPECT_EQ(globals()->previewWidth, 0);
  EXPECT_EQ(globals()->previewHeight, 0);
}

TEST_F(SettingsFile, PreviewOnlyReadingChangesNoSetting) {
  REQUIRE_ENCODER();
  ASSERT_EQ(encode("--version 25 --legacy --set planetSize=3 landColor=1,2,3 landColorBalance=9"), "encoded.q1q");
  TParameters before = settings();
  EXPECT_EQ(load("encoded.q1q", kReadPreviewOnly), noErr);
  // Comparing the whole record also catches a conversion that touches a setting not named in the
  // encoder's arguments.
  EXPECT_EQ(std::memcmp(&before, &settings(), sizeof before), 0);
  EXPECT_EQ(globals()->previewWidth, 64);
  EXPECT_EQ(globals()->previewHeight, 32);
}

TEST_F(SettingsFile, EmptyAndMissingFilesChangeNothing) {
  REQUIRE_ENCODER();
  ASSERT_EQ(encode("--empty", "empty.q1q"), "empty.q1q");
  // A value of its own, so that a failed load which fell back to the factory settings would show
  // in the comparison at the end.
  settings().planetSize = 3;
  TParameters before = settings();
  EXPECT_EQ(load("empty.q1q"), kSettingsFileEmpty);
  FSRef missing;
  // The ref is built from folder and name, and the file is then made and removed, so the ref names
  // a file that is gone by the time it is read.
  ASSERT_EQ(CreateNewFileRefFromParentRefAndCName(&folder_.ref(), "gone.q1q", &missing, 1), noErr);
  folder_.write("gone.q1q", "");
  std::remove(folder_.pathOf("gone.q1q").c_str());
  EXPECT_EQ(ReadSettingsFile(globals(), &missing), fnfErr);
  EXPECT_EQ(std::memcmp(&before, &settings(), sizeof before), 0);
}

// ---- Saving ----------------------------------------------------------------

TEST_F(SettingsFile, ASaveReplacesALongerFileWholeAndKeepsItsFinderInformation) {
  folder_.write("preset.q1q", std::string(1000, 'x'));
  FSRef ref = folder_.refOf("preset.q1q");
  // The type and creator go onto the old file, so finding them after the save shows that they were
  // carried over to the new contents.
  ASSERT_EQ(MacApplyTypeCreator_ref(&ref, FourCC("Q1Qf"), FourCC("pref")), noErr);
  ASSERT_EQ(save("preset.q1q"), noErr);
  EXPECT_EQ(folder_.read("preset.q1q").size(), kFactoryFileBytes);
  FileInfo info{};
  ASSERT_EQ(nuGetFileInfo(&ref, &info), noErr);
  EXPECT_EQ(info.fileType, FourCC("Q1Qf"));
  EXPECT_EQ(info.fileCreator, FourCC("pref"));
  // The "._" file is the companion that holds the Finder information where the file system cannot
  // keep it with the file. A leftover temporary file would be a third entry.
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"._preset.q1q", "preset.q1q"})) << "no temporary file left";
}

TEST_F(SettingsFile, AFailedSaveAnswersItsErrorAndKeepsTheOldFile) {
  folder_.write("preset.q1q", "the old settings");
  settings().planetSize = 99;
  {
    // The settings need more than 100 bytes, so the write fails partway. The block lifts the limit
    // again before the folder is checked.
    FileSizeLimit limit(100);
    EXPECT_EQ(save("preset.q1q"), dskFulErr);
  }
  // The old text can survive a write that fails partway only if the new bytes do not go straight
  // into this file.
  EXPECT_EQ(folder_.read("preset.q1q"), "the old settings");
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"preset.q1q"}) << "no temporary file left";
}

TEST_F(SettingsFile, AFileThatCannotBeWrittenIsNotReplaced) {
  folder_.write("locked.q1q", "locked");
  ASSERT_EQ(::chmod(folder_.pathOf("locked.q1q").c_str(), 0444), 0);
  OSErr err;
  {
    // Root passes the permission check on a read-only file, so the save has to run as an ordinary
    // user. The block ends that state before the checks.
    WithoutRoot guard;
    if (!guard.ok()) GTEST_SKIP() << "running as root and cannot drop to an ordinary user";
    err = save("locked.q1q");
  }
  // Replacing a file by renaming needs permission on the folder and not on the file, so the save
  // has to respect the file's own read-only mode for this error to appear.
  EXPECT_EQ(err, afpAccessDenied);
  EXPECT_EQ(folder_.read("locked.q1q"), "locked");
  FSRef missing = folder_.refOf("locked.q1q");
  // The changed path names a file that does not exist. The write must answer fnfErr and must not
  // create it, which the folder listing confirms.
  std::strcat(missing.path, "-gone");
  EXPECT_EQ(WriteSettingsFile(globals(), &missing), fnfErr);
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"locked.q1q"});
}

}  // namespace
