// Sidecars as a Mac reads them: tests/tools/read_appledouble.py, written from
// the AppleDouble format's description alone, reads the Finder information
// and resource fork we store, and writes a sidecar laid out unlike ours
// that we must read and then grow without losing anything.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/FileCopy.h"
#include "files/FinderInfo.h"
#include "platform/files/FileManager.h"
#include "platform/files/Forks.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The multiplier 13 is odd, so the bytes (5, 18, 31, ...) repeat only after 256 of them, and a
// piece stored at the wrong offset or cut at the wrong length shows in the comparison.
std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 13 + 5) & 0xFF);
  return bytes;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The loop variable must be unsigned: a negative char shifted right would index before the
  // digits. Byte 0x12 gives "12".
  for (unsigned char c : bytes) out += std::string{digits[c >> 4], digits[c & 15]};
  // An empty string becomes "-", so that the fork still takes up one word in the oracle's
  // arguments and output.
  return out.empty() ? "-" : out;
}

// What the oracle should print for a sidecar.
std::string shown(const char* type, const char* creator, const char* flags, const char* location,
                  const std::string& fork, const char* entries) {
  // The text is compared whole, so the order of lines and the spacing must match the script's
  // output exactly. In the entries, AppleDouble numbers the resource fork 2 and the Finder
  // information 9.
  return std::string("type ") + type + "\ncreator " + creator + "\nflags " + flags + "\nlocation " + location +
         "\nrsrc " + std::to_string(fork.size()) + " " + hex(fork) + "\nentries " + entries + "\n";
}

class AppleDouble : public ::testing::Test {
 protected:
  void SetUp() override {
    python_ = FindPython();
    // A skip in SetUp keeps the test body from running, which is why oracle() may dereference
    // python_ without a check.
    if (!python_) GTEST_SKIP() << "no python3 on PATH: the sidecar oracle tests/tools/read_appledouble.py cannot run";
  }
  std::string oracle(const std::string& arguments) {
    std::string script = std::string(KESMARA_SOURCE_DIR) + "/tests/tools/read_appledouble.py";
    // A command without a result becomes a text that no proper listing equals, so tests can expect
    // success or refusal by comparing strings.
    return RunCommand(ShellQuote(*python_) + " " + ShellQuote(script) + " " + arguments).value_or("(failed)");
  }
  std::string show(const std::string& sidecar) { return oracle("show " + ShellQuote(folder_.pathOf(sidecar))); }
  FSRef file(const std::string& name, const std::string& data) {
    folder_.write(name, data);
    return folder_.refOf(name);
  }
  void writeFork(const FSRef& ref, const std::string& bytes, uint16 mode, int64_t offset) {
    FSIORefNum refNum = 0;
    // A failed ASSERT leaves only this helper, not the test that called it; it keeps the write
    // from using a fork that did not open.
    ASSERT_EQ(FSOpenFork(&ref, ForkKind::resource, fsRdWrPerm, &refNum), noErr);
    EXPECT_EQ(FSWriteFork(refNum, mode, offset, uint32(bytes.size()), bytes.data(), nullptr), noErr);
    EXPECT_EQ(FSCloseFork(refNum), noErr);
  }
  std::string readFork(const FSRef& ref) {
    FSIORefNum refNum = 0;
    // ASSERT needs a function returning void, so this one, which returns the bytes, can only use
    // EXPECT.
    EXPECT_EQ(FSOpenFork(&ref, ForkKind::resource, fsRdPerm, &refNum), noErr);
    int64_t size = 0;
    FSGetForkSize(refNum, &size);
    std::string bytes(size_t(size), '\0');
    EXPECT_EQ(FSReadFork(refNum, fsFromStart, 0, uint32(size), bytes.data(), nullptr), noErr);
    FSCloseFork(refNum);
    return bytes;
  }
  std::optional<std::string> python_;
  ScratchFolder folder_;
};

TEST_F(AppleDouble, AMacReadsWhatWeStore) {
  FSRef ref = file("planet.q1q", "data fork");
  FileInfo info{FourCC("TEST"), FourCC("KSMR"), kHasCustomIcon, Point{3, -4}, 0};
  ASSERT_EQ(nuSetFileInfo(&ref, &info), noErr);
  std::string fork = pattern(300);
  writeFork(ref, fork.substr(0, 120), fsFromStart, 0);
  // The second piece goes in at the fork's current end: 120 bytes are there, 180 follow, and the
  // oracle must see all 300 in one run.
  writeFork(ref, fork.substr(120), fsFromLEOF, 0);
  EXPECT_EQ(show("._planet.q1q"), shown("TEST", "KSMR", "0x0400", "3 -4", fork, "9,2"));
  // Cutting the fork short; the Finder information stays.
  FSIORefNum refNum = 0;
  ASSERT_EQ(FSOpenFork(&ref, ForkKind::resource, fsRdWrPerm, &refNum), noErr);
  // The size counts from the start of the fork, so the first 100 of the 300 bytes remain.
  EXPECT_EQ(FSSetForkSize(refNum, fsFromStart, 100), noErr);
  FSCloseFork(refNum);
  EXPECT_EQ(show("._planet.q1q"), shown("TEST", "KSMR", "0x0400", "3 -4", fork.substr(0, 100), "9,2"));
  EXPECT_EQ(folder_.read("planet.q1q"), "data fork") << "the data fork is untouched";
}

TEST_F(AppleDouble, WeReadAndGrowAForeignLayout) {
  FSRef ref = file("foreign", "data");
  std::string fork = pattern(40);
  // The oracle writes this sidecar itself, so the reads below meet a layout that our own code had
  // no part in.
  ASSERT_NE(oracle("make " + ShellQuote(folder_.pathOf("._foreign")) + " 8BPS 8BIM 0x0400 " + hex(fork)), "(failed)");
  FileInfo info{};
  ASSERT_EQ(nuGetFileInfo(&ref, &info), noErr);
  EXPECT_EQ(info.fileType, FourCC("8BPS"));
  EXPECT_EQ(info.fileCreator, FourCC("8BIM"));
  EXPECT_EQ(info.finderFlags, kHasCustomIcon);
  EXPECT_EQ(readFork(ref), fork);
  // Its resource fork is not at the end: growing it lays the sidecar out
  // anew, keeping the entry we do not know.
  writeFork(ref, "more", fsFromLEOF, 0);
  // The fork is now 44 bytes and listed last, after the unknown entry 4. The location is "0 0"
  // because none was passed to make.
  EXPECT_EQ(show("._foreign"), shown("8BPS", "8BIM", "0x0400", "0 0", fork + "more", "9,4,2"));
}

TEST_F(AppleDouble, ADamagedSidecarIsLeftAlone) {
  FSRef ref = file("damaged", "data");
  folder_.write("._damaged", "not a sidecar at all, just text");
  FileInfo info{};
  EXPECT_EQ(nuGetFileInfo(&ref, &info), ioErr);
  info.fileType = FourCC("TEXT");
  // Setting must fail as reading did: writing fresh Finder information here would destroy bytes
  // that could not be understood.
  EXPECT_EQ(nuSetFileInfo(&ref, &info), ioErr);
  FSIORefNum refNum = 0;
  // The open itself is refused, so there is no fork to close afterwards.
  EXPECT_EQ(FSOpenFork(&ref, ForkKind::resource, fsRdWrPerm, &refNum), ioErr);
  EXPECT_EQ(folder_.read("._damaged"), "not a sidecar at all, just text");
  EXPECT_EQ(show("._damaged"), "(failed)") << "the oracle refuses it too";
}

TEST_F(AppleDouble, RenameCopyAndDeleteMoveTheSidecar) {
  FSRef ref = file("source.q1q", pattern(5000));
  // Both codes hold bytes above 0x7F, which are not ASCII characters; the oracle is expected to
  // print such codes as hex numbers.
  FileInfo info{0x6A2F91C7, 0x29E4B75D, kHasCustomIcon, Point{1, 2}, 0};
  ASSERT_EQ(nuSetFileInfo(&ref, &info), noErr);
  std::string fork = pattern(64);
  writeFork(ref, fork, fsFromStart, 0);
  std::string expected = shown("0x6a2f91c7", "0x29e4b75d", "0x0400", "1 2", fork, "9,2");
  // The same reference is passed in and out, so from here on ref names the renamed file, which the
  // copy and the delete below rely on.
  ASSERT_EQ(FSRenameUnicode(&ref, "renamed.q1q", &ref), noErr);
  EXPECT_EQ(show("._renamed.q1q"), expected);
  // The copy goes into an existing file, so an empty target is made first; it has been given no
  // Finder information or fork of its own.
  FSRef target = file("copy.q1q", "");
  ASSERT_EQ(MacCopyFromTo(&ref, &target), noErr);
  EXPECT_EQ(show("._copy.q1q"), expected);
  EXPECT_EQ(folder_.read("copy.q1q"), pattern(5000));
  ASSERT_EQ(FSDeleteObject(&ref), noErr);
  ASSERT_EQ(FSDeleteObject(&target), noErr);
  // Only the two data files were deleted by name, so an empty folder proves that both sidecars
  // went with them.
  EXPECT_TRUE(folder_.entries().empty());
}

}  // namespace
