// The File Manager stand-in: references that survive renames, names the
// platform allows, sidecars carried along by create, rename and delete,
// forks that never truncate on their own, folder walks that never show a
// sidecar, and the Preferences and temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/FinderInfo.h"
#include "platform/files/FileManager.h"
#include "platform/files/FindFolder.h"
#include "platform/files/FolderIterator.h"
#include "platform/files/Forks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Serves both as the type that nuSetFileInfo stores and as the type MacFileKindMatches looks for,
// so the two ends of the walk test have to share this one value.
constexpr OSType kPresetType = 0x6A2F91C7;

// Value-initialization zeroes the fields not assigned here, so only the type, the creator and the
// given flags differ from an empty FileInfo.
FileInfo typed(OSType type, uint16 flags = 0) {
  FileInfo info{};
  info.fileType = type;
  info.fileCreator = FourCC("KSMR");
  info.finderFlags = flags;
  return info;
}

// A failed lookup also returns 0 if the output was left alone, the same answer as for a file with
// no type. The expectation inside is what tells the two apart.
OSType typeOf(const FSRef& ref) {
  FileInfo info{};
  EXPECT_EQ(nuGetFileInfo(&ref, &info), noErr);
  return info.fileType;
}

class FileManager : public ::testing::Test {
 protected:
  // Uses EXPECT, not ASSERT, because a fatal assertion cannot return a value; after a failure the
  // test goes on with whatever the reference holds. No FSSpec is requested, so names over 63
  // characters can be created here.
  FSRef create(const std::string& name) {
    FSRef ref{};
    EXPECT_EQ(FSCreateFileUnicode(&folder_.ref(), name, &ref, nullptr), noErr) << name;
    return ref;
  }
  // GoogleTest builds a new fixture for each test, so every test gets its own folder. The exact
  // comparisons with entries() depend on that.
  ScratchFolder folder_;
};

TEST_F(FileManager, NamesThePlatformAllows) {
  FSRef ref = create("1/2 moon.q1q");
  EXPECT_TRUE(folder_.exists("1:2 moon.q1q")) << "a '/' is stored as ':' and reaches into no folder";
  std::string name;
  EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, nullptr, nullptr), noErr);
  EXPECT_EQ(name, "1/2 moon.q1q");
  FSRef found{};
  // Lookup has to apply the same '/' to ':' translation as creation, or the file just made could
  // not be found by the name the program knows.
  EXPECT_EQ(FSMakeFSRefUnicode(&folder_.ref(), "1/2 moon.q1q", &found), noErr);
  create("x/../../escape");
  EXPECT_TRUE(folder_.exists("x:..:..:escape")) << "a name never leaves its folder";
  // A literal ':' is refused because it is the stored form of '/': "a:b" and "a/b" would otherwise
  // mean the same file on disk. The "._" prefix is refused because it belongs to sidecars.
  for (const char* bad : {"", ".", "..", "._x.q1q", "a:b"})
    EXPECT_EQ(FSCreateFileUnicode(&folder_.ref(), bad, nullptr, nullptr), bdNamErr) << "[" << bad << "]";
  // The limit lies well above the classic 63: the name of 204 characters below is accepted, while
  // 256 is too long.
  EXPECT_EQ(FSCreateFileUnicode(&folder_.ref(), std::string(256, 'n'), nullptr, nullptr), bdNamErr);
  EXPECT_EQ(FSMakeFSRefUnicode(&folder_.ref(), "._x", &found), fnfErr) << "sidecars are not items";
  std::string longName(200, 'L');
  create(longName + ".q1q");
  EXPECT_TRUE(folder_.exists(longName + ".q1q")) << "names are not cut to 63 characters";
}

TEST_F(FileManager, CreateFindsNoStaleSidecarAndRefusesTakenNames) {
  // Written straight to disk before the file exists, to imitate a sidecar left behind by an item
  // that is gone.
  folder_.write("._new.q1q", "stale sidecar bytes");
  FSRef ref = create("new.q1q");
  EXPECT_FALSE(folder_.exists("._new.q1q")) << "a new file never inherits a stale sidecar";
  EXPECT_EQ(typeOf(ref), 0u);
  // Files and folders share one set of names, so an existing file blocks both kinds of creation.
  EXPECT_EQ(FSCreateFileUnicode(&folder_.ref(), "new.q1q", nullptr, nullptr), dupFNErr);
  EXPECT_EQ(FSCreateDirectoryUnicode(&folder_.ref(), "new.q1q", nullptr, nullptr), dupFNErr);
}

TEST_F(FileManager, RenameCarriesTheSidecarAndKeepsTheReference) {
  FSRef ref = create("old.q1q");
  // Nonzero Finder information is what brings the sidecar into being; the rename below would
  // otherwise have nothing to carry.
  FileInfo info = typed(kPresetType, kHasCustomIcon);
  ASSERT_EQ(nuSetFileInfo(&ref, &info), noErr);
  ASSERT_TRUE(folder_.exists("._old.q1q"));
  // Leftover bytes wait at the target name, so the rename must replace them. If they survived,
  // typeOf could not return kPresetType afterwards.
  folder_.write("._new.q1q", "stale");
  // The reference is a plain value, so the copy does not learn of a rename made through the
  // original.
  FSRef copy = ref;
  EXPECT_EQ(FSRenameUnicode(&ref, "new.q1q", nullptr), noErr);
  EXPECT_EQ(PathOfRef(ref), folder_.pathOf("new.q1q")) << "the reference renamed through follows the file";
  FileInfo ignored{};
  EXPECT_EQ(nuGetFileInfo(&copy, &ignored), fnfErr) << "a copy names the old path, where nothing is now";
  EXPECT_FALSE(folder_.exists("._old.q1q"));
  EXPECT_EQ(typeOf(ref), kPresetType) << "the sidecar came along";
  create("taken");
  // The same reference is passed as input and output. After the refusal it must still name the old
  // item, because the next rename goes through it.
  EXPECT_EQ(FSRenameUnicode(&ref, "taken", &ref), dupFNErr);
  EXPECT_EQ(FSRenameUnicode(&ref, "third", &ref), noErr);
  EXPECT_EQ(PathOfRef(ref), folder_.pathOf("third"));
  // "._third" comes first because '.' sorts before letters. "taken" has no sidecar, since no
  // Finder information was ever set on it.
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"._third", "taken", "third"}));
  // An item without a sidecar removes a stale one at its new name.
  folder_.write("._fourth", "stale");
  FSRef taken = folder_.refOf("taken");
  EXPECT_EQ(FSRenameUnicode(&taken, "fourth", nullptr), noErr);
  EXPECT_FALSE(folder_.exists("._fourth"));
}

TEST_F(FileManager, DeleteTakesTheSidecar) {
  FSRef ref = create("gone");
  FileInfo info = typed(FourCC("TEXT"));
  ASSERT_EQ(nuSetFileInfo(&ref, &info), noErr);
  EXPECT_EQ(FSDeleteObject(&ref), noErr);
  // An empty listing proves that both the file and its sidecar are gone, since entries() does show
  // sidecars.
  EXPECT_TRUE(folder_.entries().empty());
  FSRef sub{};
  ASSERT_EQ(FSCreateDirectoryUnicode(&folder_.ref(), "sub", &sub, nullptr), noErr);
  ASSERT_EQ(FSCreateFileUnicode(&sub, "inside", nullptr, nullptr), noErr);
  // A folder that still holds an item is refused rather than deleted with its contents.
  EXPECT_EQ(FSDeleteObject(&sub), fBsyErr);
  EXPECT_EQ(FSDeleteObject(&ref), fnfErr) << "a deleted item's reference never reaches a newer item";
}

TEST_F(FileManager, ForksNeverTruncateOnTheirOwn) {
  folder_.write("data", "0123456789");
  FSRef ref = folder_.refOf("data");
  FSIORefNum refNum = 0;
  ASSERT_EQ(FSOpenFork(&ref, ForkKind::data, fsRdWrPerm, &refNum), noErr);
  // Three bytes replace "012" and leave the mark at 3; the other seven stay, giving "abc3456789".
  // Only the explicit FSSetForkSize at the mark then cuts the fork to "abc".
  EXPECT_EQ(FSWriteFork(refNum, fsFromStart, 0, 3, "abc", nullptr), noErr);
  EXPECT_EQ(folder_.read("data"), "abc3456789");
  EXPECT_EQ(FSSetForkSize(refNum, fsAtMark, 0), noErr);
  EXPECT_EQ(folder_.read("data"), "abc");
  char buffer[8];
  // Starts at a value no read here could produce, so the check shows that the count is written
  // even when the call returns an error.
  uint32 actual = 99;
  // Eight bytes are requested from offset 1 of a three-byte fork. The two that exist are delivered
  // and counted, and eofErr reports the shortfall, so callers must look at the count as well as
  // the error.
  EXPECT_EQ(FSReadFork(refNum, fsFromStart, 1, 8, buffer, &actual), eofErr);
  EXPECT_EQ(actual, 2u);
  // The fork is three bytes long, so from any mark inside it a step of -4 lands before the start.
  EXPECT_EQ(FSSetForkPosition(refNum, fsFromMark, -4), posErr);
  EXPECT_EQ(FSCloseFork(refNum), noErr);
  EXPECT_EQ(FSCloseFork(refNum), rfNumErr);
  ASSERT_EQ(FSOpenFork(&ref, ForkKind::data, fsRdPerm, &refNum), noErr);
  EXPECT_EQ(FSWriteFork(refNum, fsAtMark, 0, 1, "x", nullptr), wrPermErr);
  EXPECT_EQ(FSCloseFork(refNum), noErr);
  EXPECT_EQ(FSOpenFork(&folder_.ref(), ForkKind::data, fsRdPerm, &refNum), notAFileErr);
  // Every successful open above was closed, and the refused open of a folder must not leave an
  // entry behind.
  EXPECT_EQ(OpenForkCount(), 0u);
}

TEST_F(FileManager, AMissingResourceForkIsEmpty) {
  FSRef ref = create("plain");
  FSIORefNum refNum = 0;
  // Opening for reading succeeds although no sidecar exists, so callers need no special case for
  // files without resources.
  ASSERT_EQ(FSOpenFork(&ref, ForkKind::resource, fsRdPerm, &refNum), noErr);
  // The starting -1 ensures that the 0 checked below was written by the call.
  int64_t size = -1;
  EXPECT_EQ(FSGetForkSize(refNum, &size), noErr);
  EXPECT_EQ(size, 0);
  char byte;
  EXPECT_EQ(FSReadFork(refNum, fsAtMark, 0, 1, &byte, nullptr), eofErr);
  EXPECT_EQ(FSCloseFork(refNum), noErr);
  EXPECT_FALSE(folder_.exists("._plain")) << "reading makes no sidecar";
  EXPECT_EQ(FSCreateResourceFork(&ref), noErr);
  EXPECT_TRUE(folder_.exists("._plain"));
  EXPECT_EQ(FSCreateResourceFork(&ref), errFSForkExists);
}

TEST_F(FileManager, CatalogInformation) {
  folder_.write("five", "12345");
  FSRef ref = folder_.refOf("five");
  FSIORefNum refNum = 0;
  // The file has no sidecar yet, so the write through this fork has to make one. The lengths 5 and
  // 7 differ so that swapped fork sizes would show.
  ASSERT_EQ(FSOpenFork(&ref, ForkKind::resource, fsWrPerm, &refNum), noErr);
  EXPECT_EQ(FSWriteFork(refNum, fsAtMark, 0, 7, "rsrc!!!", nullptr), noErr);
  FSCloseFork(refNum);
  FSCatalogInfo info{};
  FSCatalogInfoBitmap all = kFSCatInfoNodeFlags | kFSCatInfoDataSizes | kFSCatInfoRsrcSizes | kFSCatInfoContentMod;
  ASSERT_EQ(FSGetCatalogInfo(&ref, all, &info, nullptr, nullptr, nullptr), noErr);
  EXPECT_EQ(info.nodeFlags, 0);
  EXPECT_EQ(info.dataLogicalSize, 5u);
  EXPECT_EQ(info.rsrcLogicalSize, 7u);
  struct stat disk;
  ASSERT_EQ(::stat(folder_.pathOf("five").c_str(), &disk), 0);
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  uint64_t seconds = (uint64_t(info.contentModDate.highSeconds) << 32) | info.contentModDate.lowSeconds;
  // Unix time starts in 1970. The 66 years from 1904 contain 17 leap days: 24107 days of 86400
  // seconds make 2082844800.
  EXPECT_EQ(seconds, uint64_t(disk.st_mtime) + 2082844800u) << "seconds since 1904";
  ASSERT_EQ(FSGetCatalogInfo(&folder_.ref(), kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr), noErr);
  EXPECT_EQ(info.nodeFlags, kFSNodeIsDirectoryMask);
  // Sizes can be read as catalog information but not set that way; a fork's length changes through
  // FSSetForkSize.
  EXPECT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoDataSizes, &info), paramErr);
}

TEST_F(FileManager, ClassicReferencesLeadBackToTheFile) {
  FSRef ref = create("caf\xC3\xA9.q1q");
  FSSpec fileSpec{};
  ASSERT_EQ(MacGetSpecFromRef(&fileSpec, &ref), noErr);
  // An FSSpec name is a Pascal string: byte 0 holds the length and the text starts at byte 1. The
  // é takes two bytes in UTF-8 but one in Mac Roman, so the length here is 8.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fileSpec.name + 1), fileSpec.name[0]), "caf\x8E.q1q") << "Mac Roman";
  FSRef back{};
  ASSERT_EQ(FSpMakeFSRef(&fileSpec, &back), noErr);
  EXPECT_EQ(PathOfRef(back), PathOfRef(ref));
  FSRef longer = create(std::string(64, 'x'));
  EXPECT_EQ(MacGetSpecFromRef(&fileSpec, &longer), bdNamErr) << "no FSSpec holds more than 63 characters";
  FSSpec made{};
  // Asking for an FSSpec makes 64 characters an error, though the same length succeeded above
  // without one. The name must be checked before the file is created, or a failed call would leave
  // a file behind.
  EXPECT_EQ(FSCreateFileUnicode(&folder_.ref(), std::string(64, 'y'), nullptr, &made), bdNamErr);
  EXPECT_FALSE(folder_.exists(std::string(64, 'y'))) << "nothing is made when its fileSpec cannot be";
}

// The walk a preset folder gets: the sidecar of a.q1q must never be taken
// for a preset, folders are skipped by the caller.
TEST_F(FileManager, WalksShowNoSidecar) {
  FSRef a = create("a.q1q");
  // Differs from the first file only in case, so the scratch folder must be on a case-sensitive
  // file system. It carries no type and is matched by its extension alone.
  create("A.Q1Q");
  FSRef typedPreset = create("preset");
  create("a.txt");
  FileInfo preset = typed(kPresetType), text = typed(FourCC("TEXT"));
  ASSERT_EQ(nuSetFileInfo(&typedPreset, &preset), noErr);
  // The type TEXT contradicts the extension, yet the file still counts as a preset: either a
  // matching extension or a matching type is enough.
  ASSERT_EQ(nuSetFileInfo(&a, &text), noErr);
  ASSERT_TRUE(folder_.exists("._a.q1q"));
  ASSERT_EQ(FSCreateDirectoryUnicode(&folder_.ref(), "sub", nullptr, nullptr), noErr);
  folder_.write("._a.txt", "a damaged sidecar does not hide its file");
  FSIterator iterator = nullptr;
  ASSERT_EQ(FSOpenIterator(&folder_.ref(), kFSIterateFlat, &iterator), noErr);
  std::vector<std::string> listed, presets;
  for (;;) {
    uint32 count = 0;
    FSCatalogInfo info{};
    FSRef ref{};
    // Asks for one item per call. The end arrives as a separate call with a count of 0, so the
    // last item is processed before the loop stops.
    OSErr err = FSGetCatalogInfoBulk(iterator, 1, &count, kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, &info, &ref);
    if (err) {
      EXPECT_EQ(err, errFSNoMoreItems);
      EXPECT_EQ(count, 0u);
      break;
    }
    char name[256];
    RefToCname(&ref, name);
    listed.push_back(name);
    FileInfo finder{};
    CatalogInfo_to_FileInfo(&info, &finder);
    bool folder = info.nodeFlags & kFSNodeIsDirectoryMask;
    if (!folder && MacFileKindMatches(name, finder.fileType, ".q1q", kPresetType)) presets.push_back(name);
  }
  EXPECT_EQ(FSCloseIterator(iterator), noErr);
  // The walk returns names in byte order, capitals before small letters, and folders are listed
  // along with files.
  EXPECT_EQ(listed, (std::vector<std::string>{"A.Q1Q", "a.q1q", "a.txt", "preset", "sub"}));
  EXPECT_EQ(presets, (std::vector<std::string>{"A.Q1Q", "a.q1q", "preset"}));
  FSRef file = folder_.refOf("a.txt");
  EXPECT_EQ(FSOpenIterator(&file, kFSIterateFlat, &iterator), errFSNotAFolder);
}

TEST_F(FileManager, PreferencesFolderFollowsTheHost) {
  FSRef found{};
  {
    // The inner scope ends this override before the same variable is set again below.
    ScopedEnv prefs("KESMARA_PREFS_DIR", folder_.pathOf("host prefs").c_str());
    EXPECT_EQ(FSFindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &found), fnfErr);
    ASSERT_EQ(FSFindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &found), noErr);
    EXPECT_EQ(PathOfRef(found), folder_.pathOf("host prefs"));
  }
  // A null value removes the variable, so the lookup has to fall back to XDG_CONFIG_HOME.
  ScopedEnv prefs("KESMARA_PREFS_DIR", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", folder_.pathOf("config").c_str());
  ASSERT_EQ(FSFindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &found), noErr);
  // Neither "config" nor "Kesmara" exists beforehand, so kCreateFolder has to make both levels.
  EXPECT_EQ(PathOfRef(found), folder_.pathOf("config/Kesmara"));
  EXPECT_EQ(FSFindFolder(kOnSystemDisk, FourCC("what"), kCreateFolder, &found), fnfErr);
}

TEST_F(FileManager, TemporaryFolderIsPrivate) {
  // Must be set before the first lookup, because the expected parent is the scratch folder.
  ScopedEnv tmpdir("TMPDIR", folder_.path().c_str());
  FSRef first{}, second{};
  ASSERT_EQ(FSFindFolder(kOnAppropriateDisk, kTemporaryFolderType, kCreateFolder, &first), noErr);
  ASSERT_EQ(FSFindFolder(kOnAppropriateDisk, kTemporaryFolderType, kCreateFolder, &second), noErr);
  std::string path = PathOfRef(first);
  EXPECT_EQ(path, PathOfRef(second)) << "one folder for the process";
  EXPECT_EQ(path.substr(0, path.rfind('/')), folder_.path()) << "under $TMPDIR";
  std::string leaf = path.substr(path.rfind('/') + 1);
  std::string pid = std::to_string(::getpid());
  // "Kesmara-" and the second dash make 9 characters. With process id 4321 the prefix has 13, and
  // six more give the total of 19 checked below.
  EXPECT_EQ(leaf.substr(0, 9 + pid.size()), "Kesmara-" + pid + "-") << "the process's id";
  EXPECT_EQ(leaf.size(), 15u + pid.size()) << "six characters no one can guess";
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file-type bits, leaving the permissions: full access for the owner and none
  // for others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::geteuid());
}

}  // namespace
