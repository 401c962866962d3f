// Whole-file copies: data fork, resource fork, Finder information and date,
// exact lengths over longer targets, and failures that never leave a file
// looking like a good copy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "files/FileCopy.h"
#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "platform/files/Forks.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/WithoutRoot.h"

namespace {

// Byte i is (i * 31 + seed) mod 256, so seed 1 starts 1, 32, 63 and seed 2 starts 2, 33, 64. Two
// seeds less than 256 apart differ at every index, so a single byte left from the old target shows
// up in a comparison.
std::string pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 31 + size_t(seed)) & 0xFF);
  return bytes;
}

class FileCopy : public ::testing::Test {
 protected:
  // A 5000-byte preset with a resource fork, over a 9000-byte typed target.
  void SetUp() override {
    folder_.write("source.q1q", pattern(5000, 1));
    folder_.write("target.q1q", pattern(9000, 2));
    source_ = folder_.refOf("source.q1q");
    target_ = folder_.refOf("target.q1q");
    // Source and target differ in type, creator, flags and location, so a later read of the target
    // tells whether the source's information arrived.
    FileInfo sourceInfo{0x6A2F91C7, 0x29E4B75D, kHasCustomIcon, Point{7, 8}, 0};
    FileInfo targetInfo{FourCC("OLD "), FourCC("OLD "), 0, Point{0, 0}, 0};
    ASSERT_EQ(nuSetFileInfo(&source_, &sourceInfo), noErr);
    ASSERT_EQ(nuSetFileInfo(&target_, &targetInfo), noErr);
  }
  // The ASSERT macros return from this helper alone, which is why it is void; the calling test
  // goes on after a failure here.
  void writeResourceFork(const FSRef& ref, const std::string& bytes) {
    int16 refNum = 0;
    ASSERT_EQ(OpenAFileMacRef_resfork(&ref, &refNum, 1), noErr);
    ASSERT_EQ(FSWriteFork(refNum, fsAtMark, 0, uint32(bytes.size()), bytes.data(), nullptr), noErr);
    ASSERT_EQ(QemCloseFile(refNum), noErr);
  }
  // The size starts at -1 so that a failed open or query can't pass for an empty fork. EXPECT is
  // used because ASSERT can't return from a function with a result.
  int64_t resourceForkSize(const FSRef& ref) {
    int16 refNum = 0;
    int64_t size = -1;
    EXPECT_EQ(OpenAFileMacRef_resfork(&ref, &refNum, 0), noErr);
    EXPECT_EQ(FSGetForkSize(refNum, &size), noErr);
    QemCloseFile(refNum);
    return size;
  }
  OSType targetType() {
    FileInfo info{};
    EXPECT_EQ(nuGetFileInfo(&target_, &info), noErr);
    return info.fileType;
  }
  ScratchFolder folder_;
  FSRef source_{}, target_{};
};

TEST_F(FileCopy, CopiesEverythingAndLeavesNoTail) {
  writeResourceFork(source_, pattern(700, 3));
  writeResourceFork(target_, pattern(2000, 4));
  // Taken before the copy and in whole seconds like st_mtime, so a copy within the same second
  // still satisfies the >= check below.
  time_t before = std::time(nullptr);
  ASSERT_EQ(MacCopyFromTo(&source_, &target_), noErr);
  EXPECT_EQ(folder_.read("target.q1q"), pattern(5000, 1)) << "exactly 5000 bytes over the old 9000";
  EXPECT_EQ(resourceForkSize(target_), 700) << "the longer old resource fork is cut too";
  FileInfo info{};
  ASSERT_EQ(nuGetFileInfo(&target_, &info), noErr);
  EXPECT_EQ(info.fileType, 0x6A2F91C7u);
  EXPECT_EQ(info.fileCreator, 0x29E4B75Du);
  EXPECT_EQ(info.finderFlags, kHasCustomIcon);
  EXPECT_EQ(info.location.v, 7);
  struct stat disk;
  ASSERT_EQ(::stat(folder_.pathOf("target.q1q").c_str(), &disk), 0);
  EXPECT_GE(disk.st_mtime, before);
}

TEST_F(FileCopy, ASourceWithoutResourceFork) {
  ASSERT_EQ(MacCopyFromTo(&source_, &target_), noErr);
  EXPECT_EQ(folder_.read("target.q1q"), pattern(5000, 1));
  EXPECT_EQ(resourceForkSize(target_), 0);
  EXPECT_EQ(targetType(), 0x6A2F91C7u);
}

// This drives the fork copy directly. A null buffer and sizes of 0 and -1 must be refused before
// anything is written, so the write count is still 0 when the real copy starts; 5000 bytes through
// 2048 then take three writes.
TEST_F(FileCopy, ForksGoInChunksOfTheBuffer) {
  int16 from = 0, to = 0;
  ASSERT_EQ(OpenAFileRef(&source_, &from, 0, kFileKindAny), noErr);
  ASSERT_EQ(OpenAFileRef(&target_, &to, 1, kFileKindData), noErr);
  char buffer[2048];
  EXPECT_EQ(QemCopyFork(from, to, nullptr, 2048), paramErr);
  EXPECT_EQ(QemCopyFork(from, to, buffer, 0), paramErr);
  EXPECT_EQ(QemCopyFork(from, to, buffer, -1), paramErr);
  EXPECT_EQ(ForkWriteCount(to), 0u);
  EXPECT_EQ(QemCopyFork(from, to, buffer, sizeof buffer), noErr);
  EXPECT_EQ(ForkWriteCount(to), 3u) << "2048, 2048 and 904 bytes";
  EXPECT_EQ(QemCopyFork(from, 999, buffer, sizeof buffer), rfNumErr);
  QemCloseFile(from);
  QemCloseFile(to);
  EXPECT_EQ(folder_.read("target.q1q").size(), 5000u);
}

TEST_F(FileCopy, AnUnreadableSourceLeavesTheTargetAlone) {
  ASSERT_EQ(::chmod(folder_.pathOf("source.q1q").c_str(), 0), 0);
  // The target and its "._" companion are opened to everyone, so once root is dropped only the
  // source's mode 0 can stop the copy.
  ASSERT_EQ(::chmod(folder_.pathOf("target.q1q").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder_.pathOf("._target.q1q").c_str(), 0666), 0);
  OSErr err;
  {
    // The guard covers the copy alone; its block ends before the results are read.
    WithoutRoot guard;
    if (!guard.ok()) GTEST_SKIP() << "running as root and cannot drop to an ordinary user";
    err = MacCopyFromTo(&source_, &target_);
  }
  EXPECT_EQ(err, afpAccessDenied);
  EXPECT_EQ(folder_.read("target.q1q"), pattern(9000, 2)) << "the target was not touched";
  EXPECT_EQ(targetType(), FourCC("OLD ")) << "and did not take the source's Finder information";
}

TEST_F(FileCopy, AFailedWriteLeavesNoHalfFile) {
  // Emptying the target first means that any byte found afterwards came from the failed copy.
  ASSERT_EQ(::truncate(folder_.pathOf("target.q1q").c_str(), 0), 0);
  OSErr err;
  {
    // With 3000 bytes allowed, a copy of 5000 has to fail partway, after some data may already
    // have reached the target.
    FileSizeLimit limit(3000);
    err = MacCopyFromTo(&source_, &target_);
  }
  EXPECT_EQ(err, dskFulErr) << "the first failure is the answer";
  EXPECT_EQ(folder_.read("target.q1q"), "") << "what was written is cut back";
  EXPECT_EQ(targetType(), FourCC("OLD ")) << "no Finder information after a failed copy";
}

}  // namespace
