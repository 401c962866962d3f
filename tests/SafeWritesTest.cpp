// Writers on a really full disk (a small tmpfs): whatever fails leaves the
// old file as it was and nothing new under a real name, no temporary
// either. A pending file leaves nothing when its writer is killed. The
// folder lock is waited for a bounded time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/FactorySettings.h"
#include "files/FileRefs.h"
#include "files/PresetGallery.h"
#include "files/SafeSave.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLocks.h"
#include "platform/files/FileManager.h"
#include "platform/files/Forks.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SmallDisk.h"

namespace fs = std::filesystem;

namespace {

// Drives writers into failure and judges them by the error they report, by what the folder then
// lists and by the size of the old file. One test walks the table kFullDiskCases, giving each row
// its own scratch folder and small disk so that no row sees another's files. Where the disk cannot
// be mounted, the disk tests skip. The kill and lock tests fork a child that answers through a
// pipe or its exit status, since a gtest check failing in the child would not reach the parent.
constexpr int kDiskKilobytes = 64;
const std::string kBigContents(256 * 1024, 'k');  // four times the disk
const std::string kOldContents = "old contents";

// Writes kBigContents into an open fork.
OSErr writeBig(int16 refNum) {
  return FSWriteFork(refNum, fsAtMark, 0, uint32(kBigContents.size()), kBigContents.data(), nullptr);
}

struct FullDiskCase {
  const char* writer;
  bool replaces;  // "target" holds kOldContents before the write
  // Writes kBigContents as "target" on the disk; true when it reported failure.
  std::function<bool(const SmallDisk& disk, const ScratchFolder& scratch)> write;
};

// The first two rows run the same code and differ only in whether "target" exists beforehand, so
// both replacing and creating are covered.
const FullDiskCase kFullDiskCases[] = {
    {"atomic replacement (sidecars, resource files, the host's files)", true,
     [](const SmallDisk& disk, const ScratchFolder&) {
       auto write = [](int fd) { return WriteAllBytes(fd, kBigContents.data(), kBigContents.size()); };
       return ReplaceFileAtomically(disk.pathOf("target"), write, nullptr) != 0;
     }},
    {"atomic writing of a new file", false,
     [](const SmallDisk& disk, const ScratchFolder&) {
       auto write = [](int fd) { return WriteAllBytes(fd, kBigContents.data(), kBigContents.size()); };
       return ReplaceFileAtomically(disk.pathOf("target"), write, nullptr) != 0;
     }},
    {"a dragged file copied to another file system (direct save)", false,
     [](const SmallDisk& disk, const ScratchFolder& scratch) {
       scratch.write("dragged.psd", kBigContents);
       return CopyFileAsNew(scratch.pathOf("dragged.psd"), disk.pathOf("target")) != 0;
     }},
    {"safe save over an existing file (layered document, settings, caches)", true,
     [](const SmallDisk& disk, const ScratchFolder&) {
       FSRef target{};
       // A reference is made from a path only when the file exists, so this row needs replaces
       // set; the rows for new files pass the folder and a name.
       EXPECT_EQ(FSPathMakeRef(disk.pathOf("target").c_str(), &target, nullptr), noErr);
       return SaveFileThroughTemporary(&target, kFileKindData, writeBig) != noErr;
     }},
    {"a new file of a folder, labelled (gallery images)", false,
     [](const SmallDisk& disk, const ScratchFolder&) {
       FSRef folder = disk.ref();
       return SaveFileInFolder(&folder, "target", kFileKindGIF, writeBig) != noErr;
     }},
    {"a new file named when whole (save dialog, Preferences files)", false,
     [](const SmallDisk& disk, const ScratchFolder&) {
       FSRef folder = disk.ref(), made{};
       // The disk runs full inside this inner save, so its error has to come back out through
       // WriteNewFile for the row to count as reported.
       auto save = [](const FSRef* file) { return SaveFileThroughTemporary(file, kFileKindPSD, writeBig); };
       return WriteNewFile(&folder, "target", &made, save) != noErr;
     }},
};

TEST(SafeWrites, AFullDiskLeavesTheOldFileAndNothingElse) {
  for (const FullDiskCase& testCase : kFullDiskCases) {
    SCOPED_TRACE(testCase.writer);
    ScratchFolder scratch;
    // Built on the scratch folder's path and declared after it, so the disk is taken down before
    // the folder is.
    SmallDisk disk(scratch.path(), kDiskKilobytes);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    if (testCase.replaces) {
      std::FILE* old = std::fopen(disk.pathOf("target").c_str(), "wb");
      ASSERT_TRUE(old);
      std::fputs(kOldContents.c_str(), old);
      std::fclose(old);
    }
    EXPECT_TRUE(testCase.write(disk, scratch)) << "the write did not report the full disk";
    std::vector<std::string> expected;
    if (testCase.replaces) expected.push_back("target");
    EXPECT_EQ(disk.entries(), expected);
    if (testCase.replaces) {
      std::error_code error;
      // The old file is 12 bytes, so one emptied or partly overwritten by the new contents shows a
      // different size. If the size cannot be read, the call returns the largest value instead of
      // throwing, and the check fails too.
      EXPECT_EQ(fs::file_size(disk.pathOf("target"), error), kOldContents.size());
    }
  }
}

// A new gallery on a disk with no room: nothing under the images' names
// (before, an empty "top.gif" stayed), and the page keeps its contents.
TEST(SafeWrites, AGalleryOnAFullDiskLeavesNoEmptyImage) {
  ScratchFolder scratch;
  SmallDisk disk(scratch.path(), kDiskKilobytes);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  PreviewInstance instance;
  GrabDefaultSettings(instance.g());
  ASSERT_EQ(::mkdir(scratch.pathOf("presets").c_str(), 0755), 0);
  // The page is written before the filler, while the disk still has room for it.
  int page = ::open(disk.pathOf("gallery.html").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(page, 0);
  ASSERT_EQ(::write(page, kOldContents.data(), kOldContents.size()), ssize_t(kOldContents.size()));
  ::close(page);
  // Fills the disk to the last block.
  int filler = ::open(disk.pathOf("filler").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(filler, 0);
  std::string block(4096, 'f');
  // Ends at the first write that stores nothing. The bound of 64 blocks of 4096 bytes is 262,144
  // bytes, four times the disk, so it only guards against a disk larger than asked for.
  for (int blocks = 0; blocks < kDiskKilobytes && ::write(filler, block.data(), block.size()) > 0; ++blocks) {
  }
  ::close(filler);

  FSRef pageRef{}, presets = scratch.refOf("presets");
  ASSERT_EQ(FSPathMakeRef(disk.pathOf("gallery.html").c_str(), &pageRef, nullptr), noErr);
  EXPECT_NE(IterateAndWriteGeneric_presets_web_page(instance.g(), &pageRef, &presets, 0), noErr);
  for (const std::string& entry : disk.entries()) {
    // Folders may stay behind; only files other than the filler and the page count as leftovers.
    bool folder = fs::is_directory(disk.pathOf(entry));
    EXPECT_TRUE(folder || entry == "filler" || entry == "gallery.html") << entry << " was left behind";
  }
  std::error_code error;
  EXPECT_EQ(fs::file_size(disk.pathOf("gallery.html"), error), kOldContents.size());
}

// A pending file whose writer is killed leaves nothing in the folder.
TEST(SafeWrites, AKilledWriterOfAPendingFileLeavesNothing) {
  ScratchFolder scratch;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t writer = fork();
  if (writer == 0) {
    PendingFile file;
    if (OpenPendingFile(scratch.path(), &file) != 0) _exit(1);
    WriteAllBytes(file.fd, kBigContents.data(), kBigContents.size());
    char go = 'w';
    // Sent only after the big write, so the kill finds a pending file that already has contents
    // and is still open.
    if (::write(ready[1], &go, 1) != 1) _exit(1);
    ::pause();
    _exit(0);
  }
  ::close(ready[1]);
  char written = 0;
  // If the child gives up early, its end of the pipe closes with it. As the parent has closed its
  // own write end, the read then returns 0 and the test fails instead of hanging.
  ASSERT_EQ(::read(ready[0], &written, 1), 1) << "the writer did not write";
  ::close(ready[0]);
  ::kill(writer, SIGKILL);
  // The folder is listed only after the child is reaped, when its open files have been closed.
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{});
}

// Another holder keeps the folder's lock: the wait ends after its bound.
TEST(SafeWrites, TheFolderLockIsWaitedForABoundedTime) {
  ScratchFolder scratch;
  int holder = -1;
  ASSERT_EQ(FSLockFolder(&scratch.ref(), 0, &holder), noErr);
  // A flock belongs to one opening of the folder, so a second open in the same process conflicts
  // with the holder just as another process would.
  int other = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the lock is not held";
  ::close(other);
  pid_t child = fork();
  if (child == 0) {
    int lock = -1;
    auto started = std::chrono::steady_clock::now();
    OSErr err = FSLockFolder(&scratch.ref(), 200, &lock);
    auto waited = std::chrono::steady_clock::now() - started;
    // The lower limit shows that the call really waited its 200 ms; the upper one leaves a slow
    // machine plenty of room.
    _exit(err == fBsyErr && waited >= std::chrono::milliseconds(200) && waited < std::chrono::seconds(5) ? 0 : 1);
  }
  int status = 0;
  // The child must end before the holder unlocks, or it could get the lock and never see fBsyErr.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the wait was not bounded to 200 ms with fBsyErr";
  FSUnlockFolder(holder);
  int lock = -1;
  EXPECT_EQ(FSLockFolder(&scratch.ref(), 0, &lock), noErr) << "the lock was let go";
  FSUnlockFolder(lock);
  EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{}) << "no lock file";
}

}  // namespace
