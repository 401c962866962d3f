// The hand-offs to other applications, with a recorder standing in for the
// desktop's opener and the photo library's import: the addresses and paths
// each launch carries, the import script and its escaping, script errors,
// and the photo-library export's file, warning and cancel.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <unistd.h>

#include "files/FileRefs.h"
#include "files/HandOff.h"
#include "files/HomePage.h"
#include "files/ImageFileWriter.h"
#include "platform/services/LaunchServices.h"
#include "platform/toolbox/StandardAlert.h"
#include "tests/support/ArgumentRecorder.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolboxTestSupport.h"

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

}  // namespace
