// Writing to a FAT volume mounted through FUSE (fusefat), which has no
// unnamed files, no permission bits, no rename that refuses a taken name
// and no hard links: the file layer's writes take their names there, new
// files never over a taken name, and the kesmara program's image (-o), a
// preset saved from the dialog and the layered-document export all land
// on it whole, as standard tools read them, with nothing else left.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/SafeSave.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileManager.h"
#include "platform/files/Forks.h"
#include "tests/support/FatDisk.h"
#include "tests/support/Oracle.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedDialogRun.h"

namespace {

int writeText(const std::string& path, const std::string& text) {
  return ReplaceFileAtomically(path, [&text](int fd) { return WriteAllBytes(fd, text.data(), text.size()); }, nullptr);
}

OSErr writeForkText(int16 refNum, const std::string& text) {
  uint32 written = 0;
  return FSWriteFork(refNum, fsFromStart, 0, uint32(text.size()), text.data(), &written);
}

// Replacements, new names and renames through the platform's file layer.
TEST(FatVolume, TheFileLayersWritesTakeTheirNames) {
  ScratchFolder scratch;
  FatDisk disk(scratch.path());
  REQUIRE_FAT_DISK(disk);
  EXPECT_EQ(writeText(disk.pathOf("image.png"), "first"), 0) << "a new file";
  EXPECT_EQ(writeText(disk.pathOf("image.png"), "second"), 0) << "a replacement";
  EXPECT_EQ(FileText(disk.pathOf("image.png")), "second");

  scratch.write("copied", "copy");
  EXPECT_EQ(CopyFileAsNew(scratch.pathOf("copied"), disk.pathOf("copy.txt")), 0) << "a new name";
  scratch.write("other", "other");
  EXPECT_EQ(CopyFileAsNew(scratch.pathOf("other"), disk.pathOf("copy.txt")), EEXIST) << "a taken name";
  EXPECT_EQ(FileText(disk.pathOf("copy.txt")), "copy");

  FSRef folder = disk.ref(), temporary{};
  ASSERT_EQ(FSCreateTemporaryFile(&folder, &temporary), noErr);
  EXPECT_EQ(FSRenameUnicode(&temporary, "copy.txt", nullptr), dupFNErr);
  EXPECT_EQ(FSRenameUnicode(&temporary, "renamed.txt", nullptr), noErr);

  EXPECT_EQ(SaveFileInFolder(&folder, "saved.gif", kFileKindGIF, [](int16 fork) { return writeForkText(fork, "new"); }),
            noErr);
  EXPECT_EQ(SaveFileInFolder(&folder, "saved.gif", kFileKindGIF, [](int16 fork) { return writeForkText(fork, "kept"); }),
            noErr);
  EXPECT_EQ(FileText(disk.pathOf("saved.gif")), "kept");
  EXPECT_EQ(disk.entries(),
            (std::vector<std::string>{"._saved.gif", "copy.txt", "image.png", "renamed.txt", "saved.gif"}))
      << "temporaries were left";
}

// The kesmara program writing its image, a preset and a layered document
// onto the volume through the dialog script.
class FatVolumeProgram : public ::testing::Test {
 protected:
  int render(const std::string& script, const std::string& arguments) {
    scratch_.write("script.txt", script);
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR=" + ShellQuote(scratch_.path()) +
                          " KESMARA_PREFS_DIR=" + ShellQuote(scratch_.pathOf("prefs")) + " " +
                          ShellQuote(KESMARA_PROGRAM) + " render --size 48x40 --dialog-script " +
                          ShellQuote(scratch_.pathOf("script.txt")) + " " + arguments + " >" +
                          ShellQuote(scratch_.pathOf("messages.txt")) + " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string messages() const { return scratch_.read("messages.txt"); }

  ScratchFolder scratch_;
};

TEST_F(FatVolumeProgram, TheImageAPresetAndALayeredDocumentAreWrittenThere) {
  FatDisk disk(scratch_.path());
  REQUIRE_FAT_DISK(disk);
  std::string script = "click 26\nchoose " + disk.pathOf("mine.q1q") + "\nclick 71\nchoose " +
                       disk.pathOf("planet.psd") + "\nkey return\n";
  scratch_.write("play.txt", "0014 integer 77\n");  // the planet's size
  ASSERT_EQ(render(script, "--play " + ShellQuote(scratch_.pathOf("play.txt")) + " -o " +
                               ShellQuote(disk.pathOf("planet.png"))),
            0)
      << messages();
  EXPECT_EQ(disk.entries(), (std::vector<std::string>{"._mine.q1q", "._planet.psd", "mine.q1q", "planet.png",
                                                      "planet.psd"}))
      << "temporaries were left\n" << messages();

  EXPECT_TRUE(RunCommand("pngcheck -q " + ShellQuote(disk.pathOf("planet.png")))) << "pngcheck finds faults";
  std::string why;
  std::optional<nlohmann::json> psd = AskOracle("psd_layers.py", {{"path", disk.pathOf("planet.psd")}}, "psd_tools", &why);
  ASSERT_TRUE(psd) << why;
  EXPECT_EQ((*psd)["size"], nlohmann::json({48, 40}));
  EXPECT_EQ(SettingsFileFields(disk.pathOf("mine.q1q"))["planetSize"], "77");
}

}  // namespace
