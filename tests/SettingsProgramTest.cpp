// The kesmara program with recorded descriptors and preset files: a recorded
// run replays to the same bytes, and a settings file written by the
// independent encoder renders as a descriptor of the same values does.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SettingsEncoder.h"

namespace {

class SettingsProgram : public ::testing::Test {
 protected:
  // Runs "kesmara render" on a small canvas with its own Preferences folder;
  // the exit code.
  int render(const std::string& arguments, const std::string& output) {
    std::string command = ShellQuote(KESMARA_PROGRAM) + " render --size 64x48 --prefs " +
                          ShellQuote(folder_.pathOf("prefs")) + " " + arguments + " -o " +
                          ShellQuote(folder_.pathOf(output)) + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string path(const std::string& name) const { return ShellQuote(folder_.pathOf(name)); }
  std::string bytesOf(const std::string& name) const { return folder_.read(name); }

  ScratchFolder folder_;
};

TEST_F(SettingsProgram, ARecordedRunReplaysToTheSameBytes) {
  folder_.write("start.txt", "0014 integer 80\n0045 integer 5\nVQky enum VQty:VQ02\n0039 float -0.3\n");
  ASSERT_EQ(render("--play " + path("start.txt") + " --record " + path("run1.txt"), "first.png"), 0);
  ASSERT_EQ(render("--play " + path("run1.txt") + " --record " + path("run2.txt"), "second.png"), 0);
  EXPECT_TRUE(bytesOf("first.png") == bytesOf("second.png"));
  EXPECT_EQ(bytesOf("run1.txt"), bytesOf("run2.txt"));
  EXPECT_NE(bytesOf("run1.txt").find("0014 integer 80\n"), std::string::npos);
}

// Every colour a multiple of 256, so that the descriptor's 8-bit channels
// say the same; light-direction components that hundredths hold exactly
// (0.7 would not: 0.699999988 as a float, stored as 69).
constexpr char kPresetSettings[] =
    "--set landColor=0x1200,0x3400,0x5600 atmosphereColor=0x6000,0x8000,0x9000 oceanColor=0x0C00,0x1700,0x4700 "
    "landColor2=0xE300,0xC800,0x9100 iceColor=0xE100,0xE300,0xEF00 cloudColor=0xFF00,0xFF00,0xFF00 "
    "cityLightColor=0x7000,0x6100,0x3300 planetSize=80 seaLevel=30 randomSeed=77 craterCount=10 layerMode=2 "
    "lightDirection=-0.5,-0.5,0.75";

constexpr char kSameAsDescriptor[] =
    "0001 integer 18\n0002 integer 52\n0003 integer 86\n0004 integer 96\n0005 integer 128\n0006 integer 144\n"
    "0007 integer 12\n0008 integer 23\n0009 integer 71\n0048 integer 227\n0049 integer 200\n0050 integer 145\n"
    "0051 integer 225\n0052 integer 227\n0053 integer 239\n0027 integer 255\n0028 integer 255\n0029 integer 255\n"
    "0054 integer 112\n0055 integer 97\n0056 integer 51\n0014 integer 80\n0022 integer 30\n0045 integer 77\n"
    "0024 integer 10\nVQky enum VQty:VQ02\n0039 float -0.5\n0040 float -0.5\n0041 float 0.75\n";

TEST_F(SettingsProgram, APresetRendersAsADescriptorOfTheSameValues) {
  if (!SettingsEncoderPython()) GTEST_SKIP() << "no python3 runs tests/tools/q1q_encoder.py";
  ASSERT_EQ(EncodeSettingsFile(kPresetSettings, folder_.pathOf("preset.q1q")), std::nullopt);
  folder_.write("same.txt", kSameAsDescriptor);
  ASSERT_EQ(render("--preset " + path("preset.q1q"), "preset.png"), 0);
  ASSERT_EQ(render("--play " + path("same.txt"), "played.png"), 0);
  ASSERT_EQ(render("", "cached.png"), 0) << "the preset stays the cached settings";
  ASSERT_EQ(render("--play " + path("none.txt") + " --preset x", "refused.png"), 2);
  std::filesystem::remove(folder_.pathOf("prefs/Kesmara cached settings C"));
  ASSERT_EQ(render("", "factory.png"), 0);
  EXPECT_TRUE(bytesOf("preset.png") == bytesOf("played.png"));
  EXPECT_TRUE(bytesOf("preset.png") == bytesOf("cached.png"));
  EXPECT_FALSE(bytesOf("preset.png") == bytesOf("factory.png"));
}

TEST_F(SettingsProgram, AMissingOrEmptyPresetIsRefused) {
  EXPECT_EQ(render("--preset " + path("missing.q1q"), "out.png"), 3);
  folder_.write("empty.q1q", "");
  EXPECT_EQ(render("--preset " + path("empty.q1q"), "out.png"), 3);
  EXPECT_FALSE(folder_.exists("out.png"));
}

}  // namespace
