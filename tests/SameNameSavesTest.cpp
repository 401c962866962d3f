// Two saves that make the same new name at once, on a folder of the usual
// kind and on a FAT volume (where no rename refuses a taken name, so the
// name is reserved by an exclusive create and renamed over): the other
// save's file appears while this one writes. A writer that would have
// replaced the file had it been there (a save from the dialog, a gallery's
// images) replaces it too, sidecar and all; one that must make a new file
// keeps its meaning: the name is taken, the other file stays, and nothing
// of this save is left. On the FAT volume the other file also comes in the
// moment before the rename, when only the reservation can refuse it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/FileRefs.h"
#include "files/SafeSave.h"
#include "platform/files/FileManager.h"
#include "platform/files/Forks.h"
#include "platform/files/Sidecar.h"
#include "tests/support/FatDisk.h"
#include "tests/support/RenameInterception.h"
#include "tests/support/ScratchFolder.h"

namespace {

const std::string kOurs = "this save's contents";
const std::string kTheirs = "the other save's";

// The other save, which finished first: its file appears under the name,
// with its sidecar.
void otherSaveFinishes(const std::string& path) {
  std::ofstream(path, std::ios::binary) << kTheirs;
  std::ofstream(SidecarPath(path), std::ios::binary) << kTheirs;
}

OSErr writeOurs(int16 refNum) {
  uint32 written = 0;
  return FSWriteFork(refNum, fsFromStart, 0, uint32(kOurs.size()), kOurs.data(), &written);
}

OSErr fillOurs(const FSRef* file) {
  FSIORefNum refNum = 0;
  if (OSErr err = FSOpenFork(file, ForkKind::data, fsWrPerm, &refNum)) return err;
  OSErr err = writeOurs(refNum);
  OSErr closed = FSCloseFork(refNum);
  return err ? err : closed;
}

// A new file filled and named by writer (WriteNewFile or WriteNewOrReplacedFile).
OSErr writeNamed(decltype(&WriteNewFile) writer, const FSRef* folder, const std::string& path) {
  FSRef made{};
  return writer(folder, "name.gif", &made, [&path](const FSRef* file) {
    otherSaveFinishes(path);
    return fillOurs(file);
  });
}

struct SameNameCase {
  const char* writer;
  bool replaces;  // the writer would have replaced a file that was there
  std::function<OSErr(const FSRef* folder, const std::string& path)> save;
};

const SameNameCase kSameNameCases[] = {
    {"a gallery's image (SaveFileInFolder)", true,
     [](const FSRef* folder, const std::string& path) {
       return SaveFileInFolder(folder, "name.gif", kFileKindGIF, [&path](int16 refNum) {
         otherSaveFinishes(path);
         return writeOurs(refNum);
       });
     }},
    {"a save from the dialog (WriteNewOrReplacedFile)", true,
     [](const FSRef* folder, const std::string& path) { return writeNamed(WriteNewOrReplacedFile, folder, path); }},
    {"a file that must be new (WriteNewFile)", false,
     [](const FSRef* folder, const std::string& path) { return writeNamed(WriteNewFile, folder, path); }},
};

void saveWhileTheNameAppears(const std::string& folderPath, const FSRef& folder,
                             const std::function<std::vector<std::string>()>& entries) {
  for (const SameNameCase& testCase : kSameNameCases) {
    SCOPED_TRACE(testCase.writer);
    std::string path = folderPath + "/name.gif";
    OSErr err = testCase.save(&folder, path);
    EXPECT_EQ(err, testCase.replaces ? noErr : dupFNErr);
    EXPECT_EQ(FileText(path), testCase.replaces ? kOurs : kTheirs);
    EXPECT_EQ(FileText(SidecarPath(path)) == kTheirs, !testCase.replaces) << "a file is replaced with its sidecar";
    for (const std::string& entry : entries())  // the file and its Finder label
      EXPECT_TRUE(entry == "name.gif" || entry == "._name.gif") << "left behind: " << entry;
    std::remove(path.c_str());
    std::remove(SidecarPath(path).c_str());
  }
}

TEST(SameNameSaves, OnAFolderOnlyWritersThatReplaceTakeTheName) {
  ScratchFolder scratch;
  saveWhileTheNameAppears(scratch.path(), scratch.ref(), [&scratch] { return scratch.entries(); });
}

TEST(SameNameSaves, OnAFatVolumeOnlyWritersThatReplaceTakeTheName) {
  ScratchFolder scratch;
  FatDisk disk(scratch.path());
  REQUIRE_FAT_DISK(disk);
  saveWhileTheNameAppears(disk.path(), disk.ref(), [&disk] { return disk.entries(); });
}

// On a FAT volume a new name is taken by a rename that cannot refuse a
// taken name: another writer that must make a new file (an exclusive
// create, as a drop onto a free name does) tries the name in the moment
// before that rename, after every check this save made. It finds the name
// reserved and is refused; this save's file takes the name, and nothing of
// the other writer is replaced.
TEST(SameNameSaves, OnAFatVolumeANameTakenJustBeforeTheRenameIsNotReplaced) {
  ScratchFolder scratch;
  FatDisk disk(scratch.path());
  REQUIRE_FAT_DISK(disk);
  std::string path = disk.pathOf("name.gif");
  int otherCreate = 0;
  BeforeRenameTo(path, [&path, &otherCreate] {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    otherCreate = fd >= 0 ? 0 : errno;
    if (fd >= 0 && ::write(fd, kTheirs.data(), kTheirs.size()) != ssize_t(kTheirs.size())) otherCreate = EIO;
    if (fd >= 0) ::close(fd);
  });
  FSRef folder = disk.ref(), made{};
  OSErr err = WriteNewFile(&folder, "name.gif", &made, fillOurs);
  ASSERT_TRUE(RenameStepRan()) << "the save never reached the rename that takes a checked name";
  EXPECT_EQ(otherCreate, EEXIST) << "the other writer made the name this save then renamed over";
  EXPECT_EQ(err, noErr);
  EXPECT_EQ(FileText(path), kOurs);
  EXPECT_EQ(disk.entries(), (std::vector<std::string>{"name.gif"})) << "something was left behind";
}

}  // namespace
