// Hostile folders through the kesmara program, as a user meets them with the
// dialog: FIFOs where presets, sidecars and Preferences files should be,
// sidecars declaring giant resource forks over sparse holes, links planted
// beside the files worked on, names carrying terminal control bytes, and a
// save over a preset whose sidecar cannot be read. Every run is limited in
// time, so a run that blocks fails its test instead of hanging the suite.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/StateFileNames.h"
#include "platform/files/AppleDouble.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedDialogRun.h"
#include "tests/support/SettingsEncoder.h"
#include "tests/support/SidecarBytes.h"

namespace {

namespace fs = std::filesystem;

// What `timeout` answers for a run it had to end.
constexpr int kTimedOut = 124;
constexpr char kOnWindow[] = " 236 236\n";
constexpr char kOnWell[] = " 90 565\n";

class HostileFilesProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestPython()) GTEST_SKIP() << "no python3 to write the presets";
    fs::create_directory(path("presets"));
    fs::create_directory(path("prefs"));
  }

  // Runs a 64 x 64 render with the dialog driven by the script (the
  // dialog's OK and the dismissal of an alert follow it), at most a minute;
  // the exit code, kTimedOut for a run that had to be ended.
  int run(const std::string& script) {
    folder_.write("script.txt", script + "key return\nkey return\n");
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY timeout -k 5 60 " + ShellQuote(KESMARA_PROGRAM) +
                          " render --size 64x64 --prefs " + ShellQuote(path("prefs")) + " --dialog-script " +
                          ShellQuote(path("script.txt")) + " --record " + ShellQuote(path("record.txt")) + " -o " +
                          ShellQuote(path("out.png")) + " >" + ShellQuote(path("messages.txt")) + " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string path(const std::string& name) const { return folder_.pathOf(name); }
  std::string messages() const { return folder_.read("messages.txt"); }
  void preset(const std::string& name, int planetSize) {
    ASSERT_EQ(EncodeSettingsFile("--set planetSize=" + std::to_string(planetSize), path("presets/" + name)),
              std::nullopt);
  }
  void fifo(const std::string& name) { ASSERT_EQ(::mkfifo(path(name).c_str(), 0666), 0) << name; }
  bool isFifo(const std::string& name) const { return fs::is_fifo(fs::symlink_status(path(name))); }
  // A sidecar whose Finder information entry comes twice: damaged.
  void damagedSidecar(const std::string& item) {
    uint32 body = SidecarTableEnd(2);
    folder_.write("presets/._" + item, SidecarBytes({{9, body, 32}, {9, body + 32, 32}}, 64));
  }
  // A sidecar declaring a resource fork of length bytes first, over a hole.
  void giantForkSidecar(const std::string& item, uint32 length) {
    uint32 body = SidecarTableEnd(2);
    std::string name = "presets/._" + item;
    folder_.write(name, SidecarBytes({{2, body, length}, {9, body + length, 32}}, 32));
    ASSERT_EQ(::truncate(path(name).c_str(), off_t(body) + length + 32), 0);
  }
  // Bytes the folder's files take on disk, holes not counted.
  uint64_t diskBytes(const std::string& folder) const {
    uint64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(path(folder))) {
      struct stat info {};
      if (::lstat(entry.path().c_str(), &info) == 0) total += uint64_t(info.st_blocks) * 512;
    }
    return total;
  }

  std::string rebuild() { return "click 150 option\nchoose " + path("presets") + "\n"; }
  std::string gallery(const std::string& page) {
    return "click 150\nchoose " + path("presets") + "\nchoose " + path(page) + "\n";
  }

  ScratchFolder folder_;
};

TEST_F(HostileFilesProgram, FifosInAFolderOfPresetsNeverBlock) {
  preset("a.q1q", 30);
  preset("b.q1q", 44);
  fifo("presets/._b.q1q");
  fifo("presets/pipe.q1q");
  ASSERT_EQ(run(rebuild()), 0) << messages();
  EXPECT_NE(messages().find("Could not write \"b.q1q\""), std::string::npos) << messages();
  fs::create_directory(path("site"));
  ASSERT_EQ(run(gallery("site/page.html")), 0) << messages();
  std::string page = folder_.read("site/page.html");
  for (const char* thumbnail : {"web_images/a.jpg", "web_images/b.jpg", "web_images/pipe.jpg"})
    EXPECT_NE(page.find(thumbnail), std::string::npos) << thumbnail << " has no cell";
  ASSERT_EQ(run("dropfile " + path("presets/b.q1q") + kOnWindow), 0) << messages();
  EXPECT_EQ(messages().find("could not be loaded"), std::string::npos) << messages();
  ASSERT_EQ(run("click 35\nchoose " + path("presets/b.q1q") + "\n"), 0) << messages();
  EXPECT_EQ(messages().find("could not be loaded"), std::string::npos) << messages();
  EXPECT_TRUE(isFifo("presets/._b.q1q") && isFifo("presets/pipe.q1q"));
}

TEST_F(HostileFilesProgram, FifosInThePreferencesFolderNeverBlockAStart) {
  fifo("prefs/" + std::string(kCachedSettingsFileName));
  fifo("prefs/" + std::string(kMemoryDotMapFileName));
  for (int start = 0; start < 2; ++start) {
    EXPECT_NE(run(""), kTimedOut) << messages();
    EXPECT_TRUE(folder_.exists("out.png")) << messages();
  }
  EXPECT_TRUE(isFifo("prefs/" + std::string(kCachedSettingsFileName)));
  EXPECT_TRUE(isFifo("prefs/" + std::string(kMemoryDotMapFileName)));
}

// 1 GiB declared by the rebuild's preset, 256 MiB by the dropped one, each
// over a hole of a few bytes: neither is read, copied or laid out anew.
TEST_F(HostileFilesProgram, AGiantResourceForkIsDamageNeverReadCopiedOrGrown) {
  preset("giant.q1q", 30);
  giantForkSidecar("giant.q1q", 1u << 30);
  const std::string data = folder_.read("presets/giant.q1q");
  const uint64_t sidecarSize = fs::file_size(path("presets/._giant.q1q"));
  ASSERT_EQ(run(rebuild()), 0) << messages();
  EXPECT_NE(messages().find("Could not write \"giant.q1q\""), std::string::npos) << messages();
  EXPECT_TRUE(folder_.read("presets/giant.q1q") == data) << "the preset was rewritten";
  EXPECT_EQ(fs::file_size(path("presets/._giant.q1q")), sidecarSize);
  EXPECT_LT(diskBytes("presets"), 1u << 20) << "no fork was written out";

  preset("dropped.q1q", 44);
  giantForkSidecar("dropped.q1q", 256u << 20);
  ASSERT_EQ(run("dropfile " + path("presets/dropped.q1q") + kOnWell), 0) << messages();
  EXPECT_NE(messages().find("could not be stored in a memory dot"), std::string::npos) << messages();
  EXPECT_LT(diskBytes("prefs"), 4u << 20) << "the fork was not copied into the Preferences folder";
}

TEST_F(HostileFilesProgram, LinksPlantedInTheFolderAreNeverWrittenThrough) {
  preset("a.q1q", 30);
  preset("b.q1q", 44);
  fs::create_directory(path("elsewhere"));
  folder_.write("elsewhere/top.gif", "precious");
  fs::create_directory(path("site"));
  fs::create_directory_symlink("../elsewhere", path("site/web_images"));
  ASSERT_EQ(run(gallery("site/page.html")), 0) << messages();
  EXPECT_NE(messages().find("The file could not be saved."), std::string::npos) << messages();
  EXPECT_TRUE(folder_.read("elsewhere/top.gif") == "precious") << "a frame slice went through the link";
  auto entries = fs::directory_iterator(path("elsewhere"));
  EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 1) << "nothing was written into the link's folder";

  uint32 body = SidecarTableEnd(2);
  std::string typed = SidecarBytes({{9, body, 32}, {2, body + 32, 0}}, 32);
  typed.replace(body, 8, "TEXTttxt");
  folder_.write("presets/._b.q1q", typed);
  fs::create_symlink("._b.q1q", path("presets/._a.q1q"));
  ASSERT_EQ(run(rebuild()), 0) << messages();
  EXPECT_TRUE(folder_.read("presets/._b.q1q") == typed) << "the linked sidecar was written through";
  EXPECT_TRUE(fs::is_symlink(path("presets/._a.q1q")));
}

// ESC sequences in a preset's name (the rebuild's alert), C1 controls and a
// byte that is no UTF-8 in paths a drop and the file chooser refuse.
TEST_F(HostileFilesProgram, ControlBytesInNamesReachTheTerminalEscaped) {
  const std::string retitle = "\x1b]0;owned\x07.q1q";
  preset(retitle, 30);
  damagedSidecar(retitle);
  ASSERT_EQ(run(rebuild()), 0) << messages();
  EXPECT_NE(messages().find("\\x1B]0;owned\\x07.q1q"), std::string::npos) << messages();

  const std::string clear = "/nowhere/\xc2\x9b" "2J\x9b" "2J.q1q";
  ASSERT_EQ(run("dropfile " + clear + kOnWindow + "click 35\nchoose " + clear + "\nchoose cancel\n"), 0);
  EXPECT_NE(messages().find("cannot drop /nowhere/\\xC2\\x9B2J\\x9B2J.q1q"), std::string::npos) << messages();
  EXPECT_NE(messages().find("cannot take /nowhere/\\xC2\\x9B2J\\x9B2J.q1q"), std::string::npos) << messages();
  for (char control : {'\x1b', '\x07', '\x9b'})
    EXPECT_EQ(messages().find(control), std::string::npos) << int(uint8_t(control)) << " reached the terminal";
}

TEST_F(HostileFilesProgram, SavingOverAPresetWhoseSidecarCannotBeReadChangesNothing) {
  preset("old.q1q", 30);
  damagedSidecar("old.q1q");
  const std::string data = folder_.read("presets/old.q1q"), sidecar = folder_.read("presets/._old.q1q");
  ASSERT_EQ(run("click 26\nchoose " + path("presets/old.q1q") + "\n"), 0) << messages();
  EXPECT_NE(messages().find("The file could not be saved."), std::string::npos) << messages();
  EXPECT_TRUE(folder_.read("presets/old.q1q") == data) << "the preset's data was replaced";
  EXPECT_TRUE(folder_.read("presets/._old.q1q") == sidecar) << "the damaged sidecar was changed";
}

}  // namespace
