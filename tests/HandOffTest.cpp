// The hand-offs to other applications, with a recorder standing in for the
// desktop's opener and the photo library's import: the addresses and paths
// each launch carries, the import script and its escaping, script errors,
// and the photo-library export's file, warning and cancel, also where the
// names it would take beside the private folder are taken.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/FileRefs.h"
#include "files/HandOff.h"
#include "files/HomePage.h"
#include "files/ImageFileWriter.h"
#include "core/Clock.h"
#include "platform/files/Sidecar.h"
#include "platform/services/LaunchServices.h"
#include "platform/toolbox/StandardAlert.h"
#include "tests/support/ArgumentRecorder.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolboxTestSupport.h"
#include "tests/support/WithoutRoot.h"

namespace {

class HandOff : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    SetAlertsQuiet(true);
    ClearRecordedAlerts();
  }
  void TearDown() override {
    SetAlertsQuiet(false);
    InstallImageFileWriter(nullptr);
    ToolboxTest::TearDown();
  }
  // What the recorder was given, runs separated by "--" lines.
  std::string launches() const { return folder_.read("recorder.sh.log"); }
  void exportPastTakenNames(const ScratchFolder& shared, const std::vector<std::string>& taken);

  ScratchFolder folder_;
  std::string recorder_ = MakeArgumentRecorder(folder_);
  ScopedEnv opener_{"KESMARA_OPENER", recorder_.c_str()};
  ScopedEnv importer_{"KESMARA_PHOTO_IMPORT", nullptr};
  ScopedEnv log_{"KESMARA_SCRIPT_LOG", folder_.pathOf("scripts.txt").c_str()};
};

TEST_F(HandOff, LaunchesCarryTheAddressOrPathAsOneArgument) {
  EXPECT_EQ(LaunchURLCString(nullptr), 0);
  EXPECT_EQ(LaunchURLCString("not an address"), 0) << "no URL can be made of it";
  EXPECT_EQ(LaunchURLCString(kHomePageURL), 0);
  folder_.write("a b;$(touch x)'.html", "<html>");
  FSRef page = folder_.refOf("a b;$(touch x)'.html");
  EXPECT_EQ(LaunchFileInBrowser(&page), 0);
  EXPECT_EQ(launches(), std::string(kHomePageURL) + "\n--\n" + folder_.pathOf("a b;$(touch x)'.html") + "\n--\n");
  EXPECT_FALSE(folder_.exists("x")) << "no shell ran";
  SendUserToMVHomePage();
  EXPECT_TRUE(RecordedAlerts().empty());
}

TEST_F(HandOff, AnOpenerThatCannotRunIsReported) {
  {
    ScopedEnv missing{"KESMARA_OPENER", folder_.pathOf("no such opener").c_str()};
    EXPECT_EQ(LaunchURLCString(kHomePageURL), kLSApplicationNotFoundErr);
    SendUserToMVHomePage();
  }
  ScopedEnv failing{"KESMARA_OPENER", "false"};
  EXPECT_EQ(LaunchURLCString(kHomePageURL), kLSLaunchFailedErr);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].message, kBrowserFailedMessage);
}

TEST_F(HandOff, TheImportFileIsNamedByTheTime) {
  EXPECT_EQ(PhotoImportFileName(2007, 3, 9, 14, 5, 59), "from Kesmara 2007 03 09 14 05 59.psd");
}

// A path holding quotes and a backslash stays one string in the script and
// reaches the import whole.
TEST_F(HandOff, TheImportScriptEscapesThePath) {
  std::string path = folder_.pathOf("it's \"odd\" \\ here.psd");
  std::string script = PhotoImportScript(path);
  EXPECT_EQ(script.substr(0, 2), "  ");
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 4);
  EXPECT_NE(script.find("import from \"" + folder_.pathOf("it's \\\"odd\\\" \\\\ here.psd") + "\"  \n"),
            std::string::npos)
      << script;
  EXPECT_EQ(SimpleRunAppleScript(script.c_str()), 0);
  EXPECT_EQ(folder_.read("scripts.txt"), script + "\n-- end of script\n");
  EXPECT_EQ(launches(), path + "\n--\n") << "the default import is the opener on the file";
}

TEST_F(HandOff, ScriptErrorsComeBackAsTheStatus) {
  ScopedEnv failing{"KESMARA_PHOTO_IMPORT", "false"};
  AEDesc result;
  std::string script = PhotoImportScript("/x.psd");
  EXPECT_EQ(LowRunAppleScript(script.data(), long(script.size()), &result), errOSAScriptError);
  EXPECT_EQ(result.data, "The import of /x.psd failed.");
  std::string unknown = "tell application \"iPhoto\"\ndo shell script \"touch x\"\nend tell\n";
  EXPECT_EQ(SimpleRunAppleScript(unknown.c_str()), errOSASyntaxError);
  EXPECT_EQ(SimpleRunAppleScript("import from \"/x.psd\"\n"), errOSASyntaxError) << "an import outside a tell block";
  EXPECT_EQ(SimpleRunAppleScript("tell application \"iPhoto\"\nimport from \"/x.psd\n"), errOSASyntaxError);
  EXPECT_EQ(launches(), "");
}

// The export writes the layered document into the temporary folder, moves
// it out beside that folder (it outlives the run) and imports it there; a cancelled export runs no script; a 32-bit document is
// warned about and exported all the same.
TEST_F(HandOff, ThePhotoLibraryGetsTheExportedFile) {
  ScratchFolder temporary;
  ScopedEnv tmpdir{"TMPDIR", temporary.path().c_str()};
  static bool cancel = false;
  InstallImageFileWriter([](Globals*, const FSRef* target, uint8* cancelled, int32 kind) -> int16 {
    if (kind != kFileKindPSD) return paramErr;
    *cancelled = cancel;
    return cancel ? userCanceledErr : int16(::truncate(target->path, 26) ? ioErr : noErr);
  });
  PreviewInstance instance;
  instance.hand.record.depth = 8;
  ASSERT_EQ(ExportToiPhoto_with_warning(instance.g()), 0);
  std::string log = launches();
  ASSERT_GE(log.size(), 8u);
  EXPECT_EQ(log.substr(log.size() - 8), ".psd\n--\n");
  EXPECT_NE(log.find("/from Kesmara "), std::string::npos) << log;
  std::string exported = log.substr(0, log.find('\n'));
  EXPECT_EQ(exported.substr(0, exported.rfind('/')), temporary.path()) << "beside the private folder, which goes at exit";
  struct stat info {};
  ASSERT_EQ(::stat(exported.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 26);
  EXPECT_TRUE(RecordedAlerts().empty());

  cancel = true;
  EXPECT_EQ(ExportToiPhoto_with_warning(instance.g()), 0);
  EXPECT_EQ(launches(), log) << "a cancelled export runs no script";
  cancel = false;
  instance.hand.record.depth = 32;
  EXPECT_EQ(ExportToiPhoto_with_warning(instance.g()), 0);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].message, kPhotoDepthWarning);
}

constexpr uint32 kTakenSeconds = 120;   // the export surely starts and ends within these
constexpr uid_t kOtherUser = 54321;     // a user id no file here belongs to
constexpr OSType kPsdFileType = FourCC("8BPS");

// The document's name a number of seconds from now.
std::string documentNameIn(uint32 seconds) {
  uint32 now = 0;
  GetSecondsNow(&now);
  uint32 then = now + seconds;
  int32 year, month, day, hour;
  SecondsToYearMonthDayHour(then, &year, &month, &day, &hour);
  return PhotoImportFileName(year, month, day, hour, int32(then / 60 % 60), int32(then % 60));
}

// Another's files under the names of the next two minutes' documents in
// the shared temporary folder, or only under their "._" companions' names,
// owned by owner (0: this user); their paths.
std::vector<std::string> takeDocumentNames(const ScratchFolder& shared, bool sidecarsOnly, uid_t owner) {
  std::vector<std::string> taken;
  for (uint32 second = 0; second < kTakenSeconds; ++second) {
    std::string name = documentNameIn(second);
    taken.push_back(shared.pathOf(sidecarsOnly ? "._" + name : name));
    shared.write(taken.back().substr(taken.back().rfind('/') + 1), "another's");
    if (owner != 0) {
      EXPECT_EQ(::lchown(taken.back().c_str(), owner, owner), 0);
    }
  }
  return taken;
}

// The paths the importer was given, one a run.
std::vector<std::string> importedPaths(const std::string& log) {
  std::vector<std::string> paths;
  for (size_t at = 0, end; (end = log.find("\n--\n", at)) != std::string::npos; at = end + 4)
    paths.push_back(log.substr(at, end - at));
  return paths;
}

// Two exports (as two runs in one second do) while the names they would
// take beside the private folder are taken: each document, with its
// sidecar, is handed over under a free name in that folder, where it
// outlives the run, and the files that held the names are left as they were.
void HandOff::exportPastTakenNames(const ScratchFolder& shared, const std::vector<std::string>& taken) {
  InstallImageFileWriter([](Globals*, const FSRef* target, uint8*, int32) -> int16 {
    if (::truncate(target->path, 26) != 0) return ioErr;
    return MacApplyTypeCreator_ref(target, kPsdFileType, FourCC("8BIM"));
  });
  PreviewInstance instance;
  instance.hand.record.depth = 8;
  EXPECT_EQ(ExportToiPhoto(instance.g()), 0);
  EXPECT_EQ(ExportToiPhoto(instance.g()), 0);
  std::vector<std::string> imported = importedPaths(launches());
  ASSERT_EQ(imported.size(), 2u) << launches();
  EXPECT_NE(imported[0], imported[1]);
  for (const std::string& path : imported) {
    EXPECT_EQ(path.substr(0, path.rfind('/')), shared.path()) << path << ": not beside the private folder";
    EXPECT_EQ(std::count(taken.begin(), taken.end(), path), 0) << path << ": a taken name";
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_size, 26) << path;
    FileInfo finder{};
    EXPECT_EQ(ReadSidecarFinderInfo(path, &finder), noErr) << path;
    EXPECT_EQ(finder.fileType, kPsdFileType) << path << ": its sidecar stayed behind";
  }
  for (const std::string& path : taken) EXPECT_EQ(FileText(path), "another's") << path;
  EXPECT_TRUE(RecordedAlerts().empty());
  std::remove(folder_.pathOf("recorder.sh.log").c_str());
}

TEST_F(HandOff, NamesTakenBesideThePrivateFolderAreLeftAlone) {
  for (bool sidecarsOnly : {false, true}) {
    SCOPED_TRACE(sidecarsOnly ? "only the sidecars' names are taken" : "the documents' names are taken");
    ScratchFolder shared;
    ScopedEnv tmpdir{"TMPDIR", shared.path().c_str()};
    exportPastTakenNames(shared, takeDocumentNames(shared, sidecarsOnly, 0));
  }
}

// In a shared sticky temporary folder, another user holds the names; this
// user can neither replace nor remove them.
TEST_F(HandOff, NamesAnotherUserTookInASharedFolderAreLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to another user";
  for (bool sidecarsOnly : {false, true}) {
    SCOPED_TRACE(sidecarsOnly ? "only the sidecars' names are taken" : "the documents' names are taken");
    ScratchFolder shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    ScopedEnv tmpdir{"TMPDIR", shared.path().c_str()};
    std::vector<std::string> taken = takeDocumentNames(shared, sidecarsOnly, kOtherUser);
    WithoutRoot user;
    ASSERT_TRUE(user.ok());
    exportPastTakenNames(shared, taken);
  }
}

}  // namespace
