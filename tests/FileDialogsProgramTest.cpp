// The dialog's file commands through the kesmara program, driven by dialog
// scripts as a user would: a preset saved and loaded back in a later run,
// a layered document exported, a gallery page written and opened, the
// planet handed to the photo library, and the about box's web button. A
// recorder stands in for the desktop's opener and the library's import; a
// missing opener makes the hand-offs fail.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "files/FileDialogs.h"
#include "files/FinderInfo.h"
#include "files/HomePage.h"
#include "host/ImageFiles.h"
#include "platform/files/FileManager.h"
#include "tests/support/ArgumentRecorder.h"
#include "tests/support/Python.h"
#include "tests/support/RecordedSettings.h"
#include "tests/support/ScratchFolder.h"

namespace {

class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeArgumentRecorder(folder_);
    ::mkdir(folder_.pathOf("tmp").c_str(), 0755);
    ::mkdir(folder_.pathOf("presets").c_str(), 0755);
  }

  // Runs the program with a dialog script (and more arguments); the exit
  // code. The opener, the import and the temporary folder are the test's.
  int run(const std::string& verb, const std::string& script, const std::string& arguments = "") {
    folder_.write("script.txt", script);
    std::string recorder = opener_.empty() ? ShellQuote(folder_.pathOf("recorder.sh")) : ShellQuote(opener_);
    std::string command = "cd " + ShellQuote(cwd_.empty() ? folder_.path() : cwd_) + " && env -u DISPLAY -u WAYLAND_DISPLAY KESMARA_OPENER=" + recorder +
                          " KESMARA_PHOTO_IMPORT=" + recorder +
                          " KESMARA_SCRIPT_LOG=" + ShellQuote(folder_.pathOf("scripts.txt")) +
                          " TMPDIR=" + ShellQuote(folder_.pathOf("tmp")) +
                          " KESMARA_PREFS_DIR=" + ShellQuote(folder_.pathOf("prefs")) + " " +
                          ShellQuote(KESMARA_PROGRAM) + " " + verb + " --dialog-script " +
                          ShellQuote(folder_.pathOf("script.txt")) + " " + arguments + " >" +
                          ShellQuote(folder_.pathOf("messages.txt")) + " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int render(const std::string& script, const std::string& arguments = "") {
    return run("render", script, "--size 48x40 " + arguments + " -o " + ShellQuote(folder_.pathOf("out.png")));
  }
  std::string path(const std::string& name) const { return folder_.pathOf(name); }
  std::string launches() const { return folder_.read("recorder.sh.log"); }
  std::string messages() const { return folder_.read("messages.txt"); }

  ScratchFolder folder_;
  std::string opener_;  // the opener and import program when not the recorder
  std::string cwd_;     // the program's working folder when not the scratch folder
};

// A preset saved from one run's settings loads into a later run that starts
// from other settings and brings back every one of them.
TEST_F(FileCommands, APresetSavedInOneRunLoadsInTheNext) {
  // The light direction travels in hundredths: this one comes back exactly.
  folder_.write("play.txt", "0014 integer 80\n0039 float 0.6\n0040 float 0\n0041 float 0.8\n");
  ASSERT_EQ(render("click 26\nchoose " + path("presets/mine.q1q") + "\nkey return\n",
                   "--play " + ShellQuote(path("play.txt")) + " --record " + ShellQuote(path("saved.txt"))),
            0)
      << messages();
  FileInfo info{};
  FSRef preset = folder_.refOf("presets/mine.q1q");
  ASSERT_EQ(nuGetFileInfo(&preset, &info), noErr);
  EXPECT_EQ(info.fileType, kPresetFileType);
  EXPECT_TRUE(info.finderFlags & kHasCustomIcon);

  ASSERT_EQ(render("click 35\nchoose " + path("presets/mine.q1q") + "\nkey return\n",
                   "--record " + ShellQuote(path("loaded.txt"))),
            0)
      << messages();
  auto saved = RecordedKeys(path("saved.txt")), loaded = RecordedKeys(path("loaded.txt"));
  EXPECT_EQ(saved["0014"], " integer 80");
  for (const auto& [key, value] : saved) EXPECT_EQ(loaded[key], value) << key;
  EXPECT_EQ(loaded.size(), saved.size());
}

// A preset loaded as SUNSET.Q1Q is saved under that name (OK in the save
// chooser takes the name proposed): one file, no "SUNSET.q1q" beside it.
// The folder is remembered: the next run's save chooser, started in
// another working folder, starts there, and its OK saves the name it
// proposes (the factory one: a run starts without a preset's name) there.
TEST_F(FileCommands, ALoadedPresetKeepsItsNameAndTheNextRunStartsInItsFolder) {
  ASSERT_EQ(render("click 26\nchoose " + path("presets/SUNSET.Q1Q") + "\nkey return\n"), 0) << messages();
  ASSERT_EQ(::mkdir(path("elsewhere").c_str(), 0755), 0);
  cwd_ = path("elsewhere");
  ASSERT_EQ(render("click 35\nchoose " + path("presets/SUNSET.Q1Q") + "\nclick 26\nkey return\nkey return\n"), 0)
      << messages();
  auto presets = [&] {
    std::vector<std::string> names;
    for (const std::string& name : FolderEntries(path("presets")))
      if (name.rfind("._", 0) != 0) names.push_back(name);
    return names;
  };
  EXPECT_EQ(presets(), std::vector<std::string>{"SUNSET.Q1Q"}) << "the save proposed the loaded name as it is";
  EXPECT_TRUE(FolderEntries(path("elsewhere")).empty());
  ASSERT_EQ(render("click 26\nkey return\nkey return\n"), 0) << messages();
  EXPECT_TRUE(FolderEntries(path("elsewhere")).empty()) << "the next run's chooser started in the last one's folder";
  EXPECT_EQ(presets(), (std::vector<std::string>{"Kesmara settings.q1q", "SUNSET.Q1Q"})) << "and its OK saved there";
}

TEST_F(FileCommands, TheLayeredDocumentButtonExportsThroughTheSaveDialog) {
  ASSERT_EQ(render("click 71\nchoose " + path("planet.psd") + "\nkey return\n"), 0) << messages();
  EXPECT_EQ(folder_.read("planet.psd").substr(0, 4), "8BPS");
  ASSERT_EQ(render("click 71\nchoose cancel\nkey return\n"), 0) << messages();
}

// The gallery asks for the folder, then for the page, writes it and opens
// it with the opener.
TEST_F(FileCommands, TheGalleryButtonWritesAndOpensThePage) {
  ASSERT_EQ(render("click 26\nchoose " + path("presets/one.q1q") + "\nkey return\n"), 0) << messages();
  ASSERT_EQ(render("click 150\nchoose " + path("presets") + "\nchoose " + path("gallery page.html") +
                   "\nkey return\n"),
            0)
      << messages();
  std::string page = folder_.read("gallery page.html");
  EXPECT_NE(page.find("src=\"web_images/one.jpg\""), std::string::npos);
  EXPECT_TRUE(folder_.exists("web_images/one.jpg"));
  EXPECT_EQ(launches(), path("gallery page.html") + "\n--\n");
}

// The importer (a script that keeps a copy) gets a whole layered document
// beside the private temporary folder: the folder goes when the program
// ends, the document stays for an importer that reads it later.
TEST_F(FileCommands, ThePhotoLibraryButtonImportsAnExportedFile) {
  folder_.write("import.sh", "#!/bin/sh\ncp \"$1\" " + ShellQuote(path("imported.psd")) + " && exec " +
                                 ShellQuote(path("recorder.sh")) + " \"$@\"\n");
  ::chmod(path("import.sh").c_str(), 0755);
  opener_ = path("import.sh");
  ASSERT_EQ(render("click 118\nkey return\n"), 0) << messages();
  std::string script = folder_.read("scripts.txt");
  EXPECT_EQ(script.substr(0, 27), "  tell application \"iPhoto\"") << script;
  std::string imported = launches();
  ASSERT_NE(imported.find(path("tmp/")), std::string::npos) << imported;
  std::string file = imported.substr(0, imported.find('\n'));
  EXPECT_NE(script.find("import from \"" + file + "\""), std::string::npos);
  EXPECT_EQ(folder_.read("imported.psd").substr(0, 4), "8BPS");
  EXPECT_EQ(file.substr(0, file.rfind('/') + 1), path("tmp/")) << "not beside the private folder";
  EXPECT_EQ(folder_.read(file.substr(path("").size())).substr(0, 4), "8BPS") << "the document went with the run";
  for (const std::string& entry : FolderEntries(path("tmp")))
    EXPECT_NE(entry.rfind("Kesmara-", 0), 0u) << "the private folder outlived the program";
}

// Without an opener that works, the gallery page and the layered document
// for the photo library are still written, and an alert says that they
// could not be opened or imported and where they are. The alert is up
// while the script's picture is taken, over the dialog (1040 wide).
TEST_F(FileCommands, AHandOffThatFailsIsReportedWithTheFileWritten) {
  opener_ = path("no such opener");
  ASSERT_EQ(render("click 26\nchoose " + path("presets/one.q1q") + "\nkey return\n"), 0) << messages();
  ASSERT_EQ(render("click 150\nchoose " + path("presets") + "\nchoose " + path("gallery page.html") +
                   "\nscreenshot " + path("alert.png") + "\nkey return\nkey return\n"),
            0)
      << messages();
  EXPECT_TRUE(folder_.exists("gallery page.html"));
  EXPECT_NE(messages().find("The gallery page couldn't be opened."), std::string::npos) << messages();
  EXPECT_NE(messages().find("The page was written to " + path("gallery page.html") + "."), std::string::npos);
  HostImage alert;
  std::string error;
  ASSERT_TRUE(LoadImageFile(path("alert.png"), &alert, &error)) << error;
  EXPECT_LT(alert.width, 1040) << "the picture shows the alert, not the dialog";

  ASSERT_EQ(render("click 118\nkey return\nkey return\n"), 0) << messages();
  size_t said = messages().find("iPhoto couldn't import the planet.");
  ASSERT_NE(said, std::string::npos) << messages();
  std::string written = "The layered document was written to " + path("tmp/");
  ASSERT_NE(messages().find(written, said), std::string::npos) << messages();
  std::string file = messages().substr(messages().find(written, said) + written.size() - path("tmp/").size());
  file = file.substr(0, file.find(".psd.") + 4);
  EXPECT_EQ(folder_.read(file.substr(path("").size())).substr(0, 4), "8BPS") << file;
}

TEST_F(FileCommands, TheAboutBoxWebButtonOpensTheHomePage) {
  ASSERT_EQ(run("about", "click 84 174\n"), 0) << messages();
  EXPECT_EQ(launches(), std::string(kHomePageURL) + "\n--\n");
}

}  // namespace
