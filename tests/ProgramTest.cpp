// The kesmara program as a user runs it: exit codes, messages and files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include <nlohmann/json.hpp>

#include "host/ImageFiles.h"
#include "tests/support/Python.h"
#include "tests/support/RecordedSettings.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int exitCode;
  std::string output;  // stdout and stderr together
};

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kesmara-program-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome run(const std::string& arguments) { return capture(arguments + " 2>&1"); }
  // The program's standard output alone; its standard error goes to errors.
  Outcome runApart(const std::string& arguments, std::string* errors) {
    Outcome outcome = capture(arguments + " 2>" + quoted("stderr.txt"));
    std::ifstream file(path("stderr.txt"));
    errors->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return outcome;
  }
  Outcome capture(const std::string& argumentsAndRedirection) {
    std::string command = "KESMARA_PREFS_DIR=" + ShellQuote((dir_ / "prefs").string()) + " " +
                          ShellQuote(KESMARA_PROGRAM) + " " + argumentsAndRedirection;
    FILE* pipe = popen(command.c_str(), "r");
    Outcome outcome{-1, ""};
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) outcome.output.append(chunk, n);
    int status = pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string quoted(const std::string& name) const { return ShellQuote(path(name)); }

  fs::path dir_;
};

// --help answers on standard output; a bare "kesmara" is a mistake, answered
// with the same text on standard error.
TEST_F(Program, HelpAndABareCallPrintTheUsage) {
  std::string errors;
  Outcome help = runApart("--help", &errors);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("kesmara render"), std::string::npos) << help.output;
  EXPECT_EQ(errors, "");
  Outcome bare = runApart("", &errors);
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_EQ(bare.output, "");
  EXPECT_EQ(errors, help.output);
}

std::string aboutTextOf(const fs::path& nibFile) {
  std::ifstream file(nibFile);
  nlohmann::json nib = nlohmann::json::parse(file);
  for (const auto& control : nib["windows"]["about"]["controls"])
    if (control.value("id", 0) == 1) return control["text"];
  return "";
}

// The version is the about box's: the text of the bundle's about window.
TEST_F(Program, VersionIsTheOneTheAboutBoxShows) {
  std::string errors;
  Outcome version = runApart("--version", &errors);
  EXPECT_EQ(version.exitCode, 0) << errors;
  std::string shown = aboutTextOf(fs::path(KESMARA_SOURCE_DIR) / "resources" / "kesma.nib");
  ASSERT_NE(shown, "");
  EXPECT_EQ(version.output, shown + "\n");

  fs::path resources = dir_ / "Other.plugin" / "Contents" / "Resources";
  fs::create_directories(resources);
  std::ofstream(resources / "kesma.nib")
      << R"({"windows": {"about": {"controls": [{"kind": "static", "id": 1, "text": "Kesmara 9.9"}]}}})";
  Outcome other = runApart("--version --plugin " + quoted("Other.plugin"), &errors);
  EXPECT_EQ(other.exitCode, 0) << errors;
  EXPECT_EQ(other.output, "Kesmara 9.9\n");

  Outcome none = run("--version --plugin " + quoted("Nowhere.plugin"));
  EXPECT_EQ(none.exitCode, 3);
  EXPECT_NE(none.output.find("Nowhere.plugin"), std::string::npos) << none.output;
}

TEST_F(Program, DefaultRenderWritesA1024SquareRgbImage) {
  Outcome outcome = run("render -o " + quoted("planet.png"));
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  HostImage image;
  std::string error;
  ASSERT_TRUE(LoadImageFile(path("planet.png"), &image, &error)) << error;
  EXPECT_EQ(image.width, 1024);
  EXPECT_EQ(image.height, 1024);
  EXPECT_EQ(image.depth, 8);
  EXPECT_TRUE(image.colour);
  EXPECT_FALSE(image.alpha);
  EXPECT_TRUE(fs::is_directory(dir_ / "prefs"));
}

TEST_F(Program, PrefsOptionNamesAndCreatesTheFolder) {
  Outcome outcome = run("render --size 8x8 --prefs " + quoted("my prefs") + " -o " + quoted("o.png"));
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_TRUE(fs::is_directory(dir_ / "my prefs"));
}

TEST_F(Program, FailuresGiveAMessageAndTheirExitCode) {
  struct Case {
    std::string arguments;
    int exitCode;
    const char* says;
  } cases[] = {
      {"render", 2, "needs an output file"},
      {"render --depth 3 -o x.png", 2, "--depth wants 8, 16 or 32"},
      {"render --size 8x8 --depth 32 -o " + quoted("x.png"), 2, "x.png: PNG files cannot hold 32-bit"},
      {"render --in " + quoted("missing.png") + " -o " + quoted("x.png"), 3, "missing.png"},
      {"render --size 8x8 --play " + quoted("missing.txt") + " -o " + quoted("x.png"), 3, "missing.txt"},
      {"render --size 8x8 --plugin " + quoted("nowhere.plugin") + " -o " + quoted("x.png"), 3, "cannot load plug-in"},
  };
  for (const Case& c : cases) {
    Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.arguments << "\n" << outcome.output;
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

// An output that cannot be written is refused before anything is rendered:
// the run ends before it sets up the Preferences folder.
TEST_F(Program, UnwritableOutputsAreRefusedBeforeTheRender) {
  fs::create_directories(dir_ / "folder.png");
  struct Case {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"--size 64x64 -o " + quoted("x.jpg"), path("x.jpg") + ": unknown image file type"},
      {"--size 64x64 -o " + quoted("x"), path("x") + ": unknown image file type"},
      {"--size 64x64 -o " + quoted("no-such-folder/x.png"), path("no-such-folder/x.png") + ": the folder"},
      {"--size 64x64 -o " + quoted("folder.png"), path("folder.png") + " is a folder"},
      {"--size 64x64 --record " + quoted("no-such-folder/r.txt") + " -o " + quoted("x.png"),
       path("no-such-folder/r.txt")},
      {"--in " + quoted("missing.tif") + " -o " + quoted("x.gif"), path("x.gif") + ": unknown image file type"},
      {"--size 64x64 --dialog-script /dev/null --screenshot " + quoted("no-such-folder/s.png") + " -o " + quoted("x.png"),
       path("no-such-folder/s.png") + ": the folder"},
      {"--size 64x64 --dialog-script /dev/null --screenshot " + quoted("folder.png") + " -o " + quoted("x.png"),
       path("folder.png") + " is a folder"},
  };
  for (const Case& c : cases) {
    Outcome outcome = run("render " + c.arguments);
    EXPECT_EQ(outcome.exitCode, 2) << c.arguments << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.arguments << "\n" << outcome.output;
    EXPECT_FALSE(fs::exists(dir_ / "prefs")) << c.arguments;
  }
}

// The about box's picture is checked as a render's outputs are, before the
// box is shown.
TEST_F(Program, AnAboutBoxPictureIntoAMissingFolderIsRefused) {
  Outcome outcome = run("about --dialog-script /dev/null --screenshot " + quoted("no-such-folder/about.png"));
  EXPECT_EQ(outcome.exitCode, 2) << outcome.output;
  EXPECT_NE(outcome.output.find(path("no-such-folder/about.png") + ": the folder"), std::string::npos)
      << outcome.output;
}

// An input the command line names that cannot be used, for whatever reason,
// ends the run with one exit code, 3, and a message naming it: a short text
// file and an empty one under an image's name alike (before, a few bytes of
// text were refused with 2 and an empty file with 3).
TEST_F(Program, EveryInputThatCannotBeUsedEndsWithTheSameCode) {
  std::ofstream(path("text.png")) << "hello!\n";
  std::ofstream(path("text.tif")) << "hello!\n";
  std::ofstream(path("empty.png"));
  std::ofstream(path("empty.tif"));
  std::ofstream(path("empty.q1q"));
  std::ofstream(path("bad.txt")) << "hello!\n";
  struct Case {
    std::string option;
    const char* file;
    const char* says;
  } cases[] = {
      {"--in", "text.png", "not a PNG file"},       {"--in", "empty.png", "not a PNG file"},
      {"--in", "text.tif", "not a TIFF file"},      {"--in", "empty.tif", "not a readable TIFF file"},
      {"--in", "missing.png", "cannot open it"},    {"--size 8x8 --preset", "empty.q1q", "empty.q1q"},
      {"--size 8x8 --play", "bad.txt", "bad.txt"},  {"--size 8x8 --preset", "missing.q1q", "cannot open it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.file);
    Outcome outcome = run("render " + c.option + " " + quoted(c.file) + " -o " + quoted("x.png"));
    EXPECT_EQ(outcome.exitCode, 3) << outcome.output;
    EXPECT_NE(outcome.output.find(path(c.file)), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos) << outcome.output;
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));
  }
}

// A played key the plug-in passes over is named on standard error, and the
// run goes on with the keys it took.
TEST_F(Program, PlayedKeysThePlugInPassesOverAreNamed) {
  std::ofstream(path("play.txt")) << "0014 integer 30\nZZZZ integer 5\n0020 float 1\nVQky enum VQty:VQ03\n";
  std::string errors;
  Outcome outcome = runApart("render --size 8x8 --play " + quoted("play.txt") + " --record " + quoted("rec.txt") +
                                 " -o " + quoted("out.png"),
                             &errors);
  ASSERT_EQ(outcome.exitCode, 0) << errors;
  std::string file = path("play.txt");
  EXPECT_EQ(errors, "kesmara: warning: " + file + ": the plug-in does not know the key 'ZZZZ'; it was passed over\n" +
                        "kesmara: warning: " + file + ": the plug-in does not read '0020' as float; it was passed over\n");
  auto keys = RecordedKeys(path("rec.txt"));
  EXPECT_EQ(keys["0014"], " integer 30");
  EXPECT_EQ(keys["0020"], " boolean false");

  Outcome ignored = runApart("render --size 8x8 --host-sig PSP9 --play " + quoted("play.txt") + " -o " +
                                 quoted("out.png"),
                             &errors);
  ASSERT_EQ(ignored.exitCode, 0) << errors;
  EXPECT_EQ(errors, "kesmara: warning: " + file + ": the plug-in read no settings from it\n");
}

TEST_F(Program, RecordedDescriptorReplays) {
  HostImage input = BlankImage(16, 9, 16, true, true);
  std::mt19937 random(5);
  auto* samples = reinterpret_cast<uint16_t*>(input.samples.data());
  for (size_t i = 0; i < input.samples.size() / 2; ++i) samples[i] = uint16_t(random() % 32769);
  std::string error;
  ASSERT_TRUE(SaveImageFile(path("in.png"), input, &error)) << error;
  std::ofstream(path("play.txt")) << "0014 integer 80\nVQky enum VQty:VQ04\n0039 float -0.68\n";

  Outcome outcome = run("render --plugin " + ShellQuote(KESMARA_IDENTITY_WHOLE) + " --in " + quoted("in.png") +
                        " --play " + quoted("play.txt") + " --record " + quoted("rec.txt") + " -o " +
                        quoted("out.png"));
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  HostImage output;
  ASSERT_TRUE(LoadImageFile(path("out.png"), &output, &error)) << error;
  EXPECT_EQ(output.samples, input.samples);

  std::ifstream recorded(path("rec.txt"));
  std::string text((std::istreambuf_iterator<char>(recorded)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "0014 integer 80\nVQky enum VQty:VQ04\n0039 float -0.68000000000000005\n");
}

}  // namespace

namespace {

// The dialog's main window driven by a script: OK goes on to the render,
// Cancel ends the program, and the picture shows the window as it ended.
TEST_F(Program, DialogScriptDrivesTheMainWindow) {
  struct Case {
    const char* script;
    int exitCode;
  } cases[] = {{"click 1\n", 0}, {"click 52\nclick 2\n", 1}, {"# no action: the input ends\n", 0}};
  for (const Case& c : cases) {
    std::ofstream(path("dialog.txt")) << c.script;
    fs::remove(path("dialog.png"));
    Outcome outcome = run("render --size 16x16 --dialog-script " + quoted("dialog.txt") + " --screenshot " +
                          quoted("dialog.png") + " -o " + quoted("out.png"));
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.script << outcome.output;
    HostImage picture;
    std::string error;
    ASSERT_TRUE(LoadImageFile(path("dialog.png"), &picture, &error)) << error;
    EXPECT_EQ(picture.width, 1040);
    EXPECT_EQ(picture.height, 716);
  }
  Outcome missing = run("render --dialog-script " + quoted("none.txt") + " -o " + quoted("out.png"));
  EXPECT_EQ(missing.exitCode, 3);
  EXPECT_NE(missing.output.find("none.txt"), std::string::npos) << missing.output;
}

}  // namespace

namespace {

// The keys whose values differ between two recorded descriptors.
std::set<std::string> changedKeys(const std::string& a, const std::string& b) {
  auto before = RecordedKeys(a), after = RecordedKeys(b);
  std::set<std::string> changed;
  for (const auto& [key, value] : after)
    if (before[key] != value) changed.insert(key + value);
  for (const auto& [key, value] : before)
    if (!after.count(key)) changed.insert(key + " gone");
  return changed;
}

// A user's session in the plug-in's own dialog: drag the Size slider to the
// end, type 90 into the Thickness box, tick Light from behind, press OK at
// once. The recorded settings differ from a run without the dialog in
// exactly those three.
TEST_F(Program, DialogChangesReachTheRecordedSettings) {
  Outcome plain = run("render --size 16x16 --record " + quoted("plain.txt") + " -o " + quoted("plain.png"));
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  std::ofstream(path("user.txt")) << "drag 37 400 0\nclick 79\nkey backspace\nkey backspace\ntype 90\n"
                                     "click 52\nkey return\n";
  Outcome outcome = run("render --size 16x16 --dialog-script " + quoted("user.txt") + " --record " +
                        quoted("dialog.txt") + " -o " + quoted("dialog.png"));
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_EQ(changedKeys(path("plain.txt"), path("dialog.txt")),
            (std::set<std::string>{"0010 integer 90", "0014 integer 100", "0021 boolean true"}));
}

TEST_F(Program, AboutReturnsWhenDismissed) {
  std::ofstream(path("about.txt")) << "key return\n";
  Outcome outcome = run("about --dialog-script " + quoted("about.txt") + " --screenshot " + quoted("about.png"));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  HostImage picture;
  std::string error;
  ASSERT_TRUE(LoadImageFile(path("about.png"), &picture, &error)) << error;
  EXPECT_EQ(picture.width, 420);
  EXPECT_EQ(picture.height, 208);
}

}  // namespace

namespace {

// The custom controls in the plug-in's dialog: drag the light ball up and to
// the left, pick pure red for the land in the colour picker, press OK. The
// recorded settings differ from a run without the dialog in exactly the land
// colour and the light direction, which now points up, left and more towards
// the viewer (the ball was pressed at its centre and dragged from there).
TEST_F(Program, BallAndSwatchChangesReachTheRecordedSettings) {
  Outcome plain = run("render --size 16x16 --record " + quoted("plain.txt") + " -o " + quoted("plain.png"));
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  std::ofstream(path("user.txt")) << "drag 112 -20 -20\nclick 7\ncolor 65535 0 0\nkey return\n";
  Outcome outcome = run("render --size 16x16 --dialog-script " + quoted("user.txt") + " --record " +
                        quoted("dialog.txt") + " -o " + quoted("dialog.png"));
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  std::set<std::string> changed;
  for (const std::string& entry : changedKeys(path("plain.txt"), path("dialog.txt"))) changed.insert(entry.substr(0, 4));
  EXPECT_EQ(changed, (std::set<std::string>{"0001", "0002", "0003", "0039", "0040", "0041"}));
  auto keys = RecordedKeys(path("dialog.txt"));
  EXPECT_EQ(keys["0001"], " integer 255");
  EXPECT_EQ(keys["0002"], " integer 0");
  EXPECT_EQ(keys["0003"], " integer 0");
  double x = std::stod(keys["0039"].substr(7)), y = std::stod(keys["0040"].substr(7)),
         z = std::stod(keys["0041"].substr(7));
  EXPECT_LT(x, 0);
  EXPECT_LT(y, 0);
  EXPECT_GT(z, 0.5);
  EXPECT_NEAR(x * x + y * y + z * z, 1.0, 1e-3);
}

}  // namespace
