// The state files through the kesmara program: what a first run leaves in
// an empty Preferences folder (read back with xxd), the cached settings
// written at the dialog's OK and read by the next run that brings no
// descriptor, and passed over by a run that brings one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/StateFileNames.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"

namespace {

class StateProgram : public ::testing::Test {
 protected:
  // Runs "kesmara render" on a small canvas with the Preferences folder
  // prefs, without a display (so --dialog ends at once, as after OK); the
  // exit code.
  // Its messages go to the file messages when one is named.
  int render(const std::string& prefs, const std::string& arguments, const std::string& output,
             const std::string& messages = "") {
    std::string sink = messages.empty() ? "/dev/null" : ShellQuote(folder_.pathOf(messages));
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + ShellQuote(KESMARA_PROGRAM) +
                          " render --size 48x40 --prefs " +
                          ShellQuote(folder_.pathOf(prefs)) + " " + arguments + " -o " +
                          ShellQuote(folder_.pathOf(output)) + " >/dev/null 2>" + sink;
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<std::string> entriesOf(const std::string& prefs) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.pathOf(prefs)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string play(const std::string& name, const std::string& lines) {
    folder_.write(name, lines);
    return "--play " + ShellQuote(folder_.pathOf(name));
  }
  std::string bytesOf(const std::string& name) const { return folder_.read(name); }

  ScratchFolder folder_;
};

TEST_F(StateProgram, AFirstRunLeavesOnlyAnEmptyMemoryDotMap) {
  ASSERT_EQ(render("prefs", "", "first.png"), 0);
  EXPECT_EQ(entriesOf("prefs"), std::vector<std::string>{kMemoryDotMapFileName})
      << "no cached settings without the dialog's OK";
  EXPECT_EQ(HexOfFileByXxd(folder_.pathOf("prefs/") + kMemoryDotMapFileName), "00000028" + std::string(200, '0'));
}

// A: settings the factory does not have, with a light direction that the
// settings file's hundredths hold exactly (the factory's does not survive
// them); B: only the layer, so that whatever else a run starts from shows
// in its picture.
constexpr char kSettingsA[] =
    "0014 integer 80\n0045 integer 5\n0022 integer 61\n0039 float -0.5\n0040 float -0.5\n0041 float 0.75\n";
constexpr char kSettingsB[] = "VQky enum VQty:VQ02\n";

TEST_F(StateProgram, TheDialogsOkCachesTheSettingsForRunsWithoutADescriptor) {
  ASSERT_EQ(render("prefs", "--dialog " + play("a.txt", kSettingsA), "dialog.png"), 0);
  // The dialog stashed its entry settings in memory dot 0, and the undo file
  // is the snapshot of the entry settings taken as the dialog opens.
  EXPECT_EQ(entriesOf("prefs"), (std::vector<std::string>{"._Kesmara cached settings C", kCachedSettingsFileName,
                                                          kMemoryDotMapFileName, MemoryDotFileName(0),
                                                          UndoFileName(1)}));
  if (std::optional<std::string> python = FindPython()) {
    std::string shown = RunCommand(ShellQuote(*python) + " " +
                                   ShellQuote(std::string(KESMARA_SOURCE_DIR) + "/tests/tools/read_appledouble.py") +
                                   " show " + ShellQuote(folder_.pathOf("prefs/._Kesmara cached settings C")))
                            .value_or("(failed)");
    EXPECT_EQ(shown.substr(0, shown.find("\nflags")), "type 0x29e4b75d\ncreator pref");
  }
  ASSERT_EQ(render("fresh", play("a-again.txt", kSettingsA), "played.png"), 0);
  ASSERT_EQ(render("prefs", "", "cached.png"), 0);
  EXPECT_TRUE(bytesOf("cached.png") == bytesOf("played.png")) << "a run without a descriptor starts from the cache";
  EXPECT_TRUE(bytesOf("dialog.png") == bytesOf("played.png"));

  ASSERT_EQ(render("prefs", play("b.txt", kSettingsB), "b-cached.png"), 0);
  ASSERT_EQ(render("empty", play("b-again.txt", kSettingsB), "b-fresh.png"), 0);
  EXPECT_TRUE(bytesOf("b-cached.png") == bytesOf("b-fresh.png")) << "a run with a descriptor does not read the cache";
  EXPECT_FALSE(bytesOf("b-fresh.png") == bytesOf("played.png"));
  EXPECT_EQ(entriesOf("empty"), std::vector<std::string>{kMemoryDotMapFileName}) << "a played run caches nothing";
}

// A cached-settings file whose sidecar is damaged (one entry id twice) cannot be given its Finder type at OK: the user is told, the render
// still comes out, and the damaged sidecar is left exactly as it was.
TEST_F(StateProgram, ACacheThatCannotBeWrittenAtOkIsReported) {
  ASSERT_EQ(render("prefs", "--dialog " + play("a.txt", kSettingsA), "first.png"), 0);
  std::string sidecar = "prefs/._" + std::string(kCachedSettingsFileName);
  std::string damaged = bytesOf(sidecar);
  ASSERT_GE(damaged.size(), 50u);
  for (size_t i = 0; i < 4; ++i) damaged[26 + 12 + i] = damaged[26 + i];  // the second entry's id now repeats the first's
  folder_.write(sidecar, damaged);
  ASSERT_EQ(render("prefs", "--dialog " + play("b.txt", kSettingsB), "second.png", "messages.txt"), 0);
  EXPECT_NE(bytesOf("messages.txt").find("The settings could not be kept for the next run."), std::string::npos)
      << bytesOf("messages.txt");
  EXPECT_FALSE(bytesOf("second.png").empty()) << "the render goes on";
  EXPECT_EQ(bytesOf(sidecar), damaged);
}

}  // namespace
