// Files by reference: creation and lookup by Mac Roman name, free numbered
// names, the Preferences and temporary folders, opening with a file kind,
// and the Finder-information utilities.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "platform/files/FileManager.h"
#include "platform/files/FindFolder.h"
#include "platform/files/Forks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The buffer starts empty, so a failed call is reported and an untouched buffer gives an empty
// string instead of stray bytes.
std::string completePathOf(const FSRef& ref) {
  char path[kFSRefPathCapacity] = "";
  EXPECT_EQ(OSX_MakeCompletePathnameFromRef(path, sizeof path, &ref), noErr);
  return path;
}

class FileRefs : public ::testing::Test {
 protected:
  // Must stay the first member: the two overrides below build their values from it. Members are
  // destroyed in reverse order, so the overrides end before the folder goes away.
  ScratchFolder folder_;
  ScopedEnv prefs_{"KESMARA_PREFS_DIR", folder_.pathOf("prefs").c_str()};
  ScopedEnv temporary_{"TMPDIR", folder_.path().c_str()};
};

TEST_F(FileRefs, AnExistingItemCountsAsSuccess) {
  FSRef out{};
  // Starts at 7 so that the 0 and 1 expected below can only have been written by the calls.
  int16 existed = 7;
  // The last argument chooses between probing (0) and creating (1). A probe for a missing name
  // answers fnfErr.
  EXPECT_EQ(RefCreateCore(&folder_.ref(), "probe.q1q", &out, 0, &existed, nullptr, 0), fnfErr);
  EXPECT_FALSE(folder_.exists("probe.q1q")) << "a probe creates nothing";
  EXPECT_EQ(RefCreateCore(&folder_.ref(), "made.q1q", &out, 0, &existed, nullptr, 1), noErr);
  EXPECT_EQ(existed, 0);
  EXPECT_EQ(completePathOf(out), folder_.pathOf("made.q1q"));
  // The second call finds the file made by the first and still returns noErr; only the existed
  // flag, now 1, tells the cases apart.
  EXPECT_EQ(RefCreateCore(&folder_.ref(), "made.q1q", &out, 0, &existed, nullptr, 1), noErr);
  EXPECT_EQ(existed, 1);
  EXPECT_EQ(CreateNewFileRefFromParentRefAndCName(&folder_.ref(), "made.q1q", &out, 0), noErr);
  EXPECT_EQ(CreateNewFolderRefFromParentRefAndCName(&folder_.ref(), "sub", &out), noErr);
  EXPECT_EQ(QemDirCreate(&folder_.ref(), "sub", &out), noErr);
  EXPECT_EQ(completePathOf(out), folder_.pathOf("sub"));
  // The existed output is optional and may be null. Byte 8E is é in Mac Roman, stored on disk as
  // the UTF-8 pair C3 A9.
  EXPECT_EQ(RefCreateCore(&folder_.ref(), "caf\x8E", &out, 0, nullptr, nullptr, 1), noErr);
  EXPECT_TRUE(folder_.exists("caf\xC3\xA9")) << "Mac Roman names become Unicode on disk";
}

TEST_F(FileRefs, NullArgumentsAnswerTheProgramsOwnCodes) {
  FSRef out{};
  FileInfo info{};
  EXPECT_EQ(RefCreateCore(nullptr, "x", &out, 0, nullptr, nullptr, 1), 399);
  EXPECT_EQ(RefCreateCore(&folder_.ref(), nullptr, &out, 0, nullptr, nullptr, 1), 399);
  EXPECT_EQ(RefCreateCore(&folder_.ref(), "x", nullptr, 0, nullptr, nullptr, 1), 399);
  EXPECT_EQ(QemDirCreate(&folder_.ref(), "x", nullptr), 396);
  EXPECT_EQ(GetParentDirectory(&folder_.ref(), nullptr), 398);
  EXPECT_EQ(CatalogInfo_to_FileInfo(nullptr, &info), 394);
  // Arguments are checked before anything is created, so none of the refused calls leaves an item
  // behind.
  EXPECT_TRUE(folder_.entries().empty());
}

TEST_F(FileRefs, FreeNumberedNames) {
  folder_.write("a.psd", "");
  folder_.write("a 2.psd", "");
  FSRef out{};
  FSSpec fileSpec{};
  // The number goes before the extension and counts from 2. With "a.psd" and "a 2.psd" taken, the
  // first free name is "a 3.psd", and the FSSpec must report that name, not the requested one.
  ASSERT_EQ(CreateNewFileRef_noncolliding(&folder_.ref(), "a.psd", &out, &fileSpec), noErr);
  EXPECT_EQ(completePathOf(out), folder_.pathOf("a 3.psd"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fileSpec.name + 1), fileSpec.name[0]), "a 3.psd");
  ASSERT_EQ(CreateNewFileRef_noncolliding(&folder_.ref(), "fresh.psd", &out, nullptr), noErr);
  EXPECT_EQ(completePathOf(out), folder_.pathOf("fresh.psd"));
  // Starts at 4 because the call above already made "a 3.psd". Every number from 2 to 999 is then
  // taken, so the next request has to give up with dupFNErr.
  for (int n = 4; n <= 999; ++n) folder_.write("a " + std::to_string(n) + ".psd", "");
  size_t before = folder_.entries().size();
  FSRef untouched{};
  EXPECT_EQ(CreateNewFileRef_noncolliding(&folder_.ref(), "a.psd", &untouched, nullptr), dupFNErr);
  EXPECT_EQ(folder_.entries().size(), before) << "no 1000th name";
  EXPECT_FALSE(folder_.exists("a 1000.psd"));
  EXPECT_EQ(untouched.path[0], '\0') << "the output is set only on success";
}

TEST_F(FileRefs, PreferencesAndTemporaryFiles) {
  FSRef out{};
  // Looking up a preferences file for reading never creates it, so a missing file shows up as
  // fnfErr. The call for writing creates it, along with the prefs folder, which does not exist
  // yet.
  EXPECT_EQ(GetPrefsFileRefC_for_reading(&out, "Kesmara memdot map 3"), fnfErr);
  EXPECT_FALSE(folder_.exists("prefs/Kesmara memdot map 3"));
  EXPECT_EQ(GetPrefsFileRefC_for_writing(&out, "Kesmara memdot map 3"), noErr);
  EXPECT_TRUE(folder_.exists("prefs/Kesmara memdot map 3"));
  EXPECT_EQ(GetPrefsFileRefC_for_writing(&out, "Kesmara memdot map 3"), noErr) << "0 whether it existed or not";
  EXPECT_EQ(GetPrefsFileRefC_for_reading(&out, "Kesmara memdot map 3"), noErr);
  EXPECT_EQ(completePathOf(out), folder_.pathOf("prefs/Kesmara memdot map 3"));
  FSRef temporary{}, file{};
  ASSERT_EQ(FSFindFolder(kOnAppropriateDisk, kTemporaryFolderType, kCreateFolder, &temporary), noErr);
  ASSERT_EQ(GetTempFileRefC(&file, "from Kesmara.psd"), noErr);
  // The temporary file must land in the same folder that FSFindFolder reports, under the plain
  // name requested.
  EXPECT_EQ(completePathOf(file), completePathOf(temporary) + "/from Kesmara.psd");
  EXPECT_EQ(FSDeleteObject(&file), noErr);
}

TEST_F(FileRefs, OpeningForWritingLabelsTheKind) {
  folder_.write("layers.psd", "old bytes");
  FSRef ref = folder_.refOf("layers.psd");
  // The values differ from those of every file kind, so any relabelling is visible. In Point{5, 6}
  // the second number is the horizontal one, which is why location.h is compared with 6.
  FileInfo info{FourCC("XXXX"), FourCC("YYYY"), kHasCustomIcon, Point{5, 6}, 0};
  ASSERT_EQ(nuSetFileInfo(&ref, &info), noErr);
  int16 refNum = 0;
  ASSERT_EQ(OpenAFileRef(&ref, &refNum, 0, kFileKindPSD), noErr);
  QemCloseFile(refNum);
  ASSERT_EQ(nuGetFileInfo(&ref, &info), noErr);
  EXPECT_EQ(info.fileType, FourCC("XXXX")) << "reading changes nothing";
  // The third argument is 0 for reading and 1 for writing. Only opening for writing changes the
  // type and creator, and it must do so without touching the flags, the location or the contents.
  ASSERT_EQ(OpenAFileRef(&ref, &refNum, 1, kFileKindPSD), noErr);
  QemCloseFile(refNum);
  ASSERT_EQ(nuGetFileInfo(&ref, &info), noErr);
  EXPECT_EQ(info.fileType, FourCC("8BPS"));
  EXPECT_EQ(info.fileCreator, FourCC("8BIM"));
  EXPECT_EQ(info.finderFlags, kHasCustomIcon) << "flags and location stay";
  EXPECT_EQ(info.location.h, 6);
  EXPECT_EQ(folder_.read("layers.psd"), "old bytes") << "opening never truncates";
  // The order of the rows matters, since all of them use the same file. The last three kinds write
  // no label, so they expect what the GIF row left; moving them would change their expected
  // values.
  struct Kind {
    FileKind kind;
    OSType type, creator;
  } kinds[] = {{kFileKindHTML, FourCC("TEXT"), FourCC("sfri")},
               {kFileKindJPEG, FourCC("JPEG"), FourCC("8BIM")},
               {kFileKindGIF, FourCC("GIFf"), FourCC("8BIM")},
               {kFileKindSettings, FourCC("GIFf"), FourCC("8BIM")},  // no label: the last one stays
               {kFileKindData, FourCC("GIFf"), FourCC("8BIM")},
               {kFileKindPrefs, FourCC("GIFf"), FourCC("8BIM")}};
  for (const Kind& k : kinds) {
    ASSERT_EQ(OpenAFileMacRef(&ref, &refNum, 1, k.kind), noErr);
    QemCloseFile(refNum);
    ASSERT_EQ(nuGetFileInfo(&ref, &info), noErr);
    EXPECT_EQ(info.fileType, k.type) << "kind " << k.kind;
    EXPECT_EQ(info.fileCreator, k.creator) << "kind " << k.kind;
  }
}

TEST_F(FileRefs, TruncateCutsAtTheMark) {
  folder_.write("settings.q1q", std::string(100, 'o'));
  FSRef ref = folder_.refOf("settings.q1q");
  int16 refNum = 0;
  ASSERT_EQ(OpenAFileRef(&ref, &refNum, 1, kFileKindSettings), noErr);
  // Writing moves the mark to 4, and TruncateFile cuts there. Without the cut, 96 of the old bytes
  // would follow "new!".
  ASSERT_EQ(FSWriteFork(refNum, fsAtMark, 0, 4, "new!", nullptr), noErr);
  EXPECT_EQ(TruncateFile(refNum), noErr);
  // Truncation leaves the mark at the end of the fork, so it has to be moved back before the four
  // bytes can be read.
  EXPECT_EQ(MoveFilePointerToBegining(refNum), noErr);
  char bytes[4];
  EXPECT_EQ(FSReadFork(refNum, fsAtMark, 0, 4, bytes, nullptr), noErr);
  EXPECT_EQ(QemCloseFile(refNum), noErr);
  EXPECT_EQ(folder_.read("settings.q1q"), "new!");
}

TEST_F(FileRefs, NamesComeOutInMacRoman) {
  folder_.write("caf\xC3\xA9.q1q", "");
  // These three UTF-8 bytes encode a Japanese character that Mac Roman lacks, so the name cannot
  // be converted.
  folder_.write("planet \xE6\x97\xA5.q1q", "");
  char name[256] = "stale";
  FSRef ref = folder_.refOf("caf\xC3\xA9.q1q");
  RefToCname(&ref, name);
  EXPECT_STREQ(name, "caf\x8E.q1q");
  // The converted name has 8 characters and needs a ninth byte for the terminator. It is not cut
  // to fit: the call returns false and leaves an empty string.
  EXPECT_FALSE(MacRefToCString(&ref, name, 8)) << "does not fit 8 bytes";
  EXPECT_STREQ(name, "");
  ref = folder_.refOf("planet \xE6\x97\xA5.q1q");
  // The buffer was emptied by the failed call above, so it is filled again to show that RefToCname
  // clears it too.
  std::strcpy(name, "stale");
  RefToCname(&ref, name);
  EXPECT_STREQ(name, "") << "no Mac Roman form";
  EXPECT_EQ(OSX_MakeCompletePathnameFromRef(name, 4, &ref), paramErr) << "the path does not fit";
  FSRef parent{};
  EXPECT_EQ(GetParentDirectory(&ref, &parent), noErr);
  EXPECT_EQ(completePathOf(parent), folder_.path());
}

TEST_F(FileRefs, FinderInformationAndDates) {
  folder_.write("preset.q1q", "x");
  FSRef ref = folder_.refOf("preset.q1q");
  ASSERT_EQ(MacApplyTypeCreator_ref(&ref, 0x6A2F91C7, 0x29E4B75D), noErr);
  FileInfo info{};
  ASSERT_EQ(nuGetFileInfo(&ref, &info), noErr);
  // The flags are changed in a copy just read from the file, because nuSetFileInfo writes the
  // whole structure; starting from an empty one would erase the type and creator.
  info.finderFlags |= kHasCustomIcon;
  ASSERT_EQ(nuSetFileInfo(&ref, &info), noErr);
  FileInfo again{};
  ASSERT_EQ(nuGetFileInfo(&ref, &again), noErr);
  EXPECT_EQ(again.fileType, 0x6A2F91C7u);
  EXPECT_EQ(again.fileCreator, 0x29E4B75Du);
  EXPECT_EQ(again.finderFlags, kHasCustomIcon);
  // The date: set far back by hand, then to now.
  timespec old[2] = {{978307200, 0}, {978307200, 0}};
  // The array holds the access time first and the modification time second. An old date is needed,
  // as a freshly written file would pass the later check even if MacSetModDateToNow did nothing.
  ASSERT_EQ(::utimensat(AT_FDCWD, folder_.pathOf("preset.q1q").c_str(), old, 0), 0);
  // Taken before the call, so the new date can be checked against a lower bound without knowing
  // the exact moment.
  time_t before = std::time(nullptr);
  EXPECT_EQ(MacSetModDateToNow(&ref), noErr);
  struct stat disk;
  ASSERT_EQ(::stat(folder_.pathOf("preset.q1q").c_str(), &disk), 0);
  EXPECT_GE(disk.st_mtime, before);
  FSRef missing = ref;
  std::strcpy(missing.path, "/no/such/file");
  EXPECT_EQ(nuGetFileInfo(&missing, &info), fnfErr);
  // The structure still holds what was read earlier, so callers can rely on their old values after
  // an error.
  EXPECT_EQ(info.fileType, 0x6A2F91C7u) << "unchanged after a failed read";
}

}  // namespace
