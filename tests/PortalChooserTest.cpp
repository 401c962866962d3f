// The desktop's own file chooser on screen: kesmara runs under a private X
// display and a private session bus on which a fake portal
// (tests/tools/fake_file_portal.py) answers OpenFile and SaveFile. Save,
// Load, the PSD export and the gallery's two questions (its folder of
// presets and its page) each reach it with their options, and their answers do what the user
// asked; while the portal's chooser is up the dialog keeps drawing (its
// window, unmapped and mapped again, is drawn anew).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/ImageFiles.h"
#include "platform/files/FileUris.h"
#include "tests/support/BusSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SettingsEncoder.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

class PortalChooser : public ToolboxTest {};

std::vector<nlohmann::json> calls(const std::string& log) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// Pixels of the two pictures that differ clearly.
int differingPixels(const HostImage& a, const HostImage& b) {
  int count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      int difference = 0;
      for (int c = 0; c < 3; ++c) difference += std::abs(int(*a.sampleAddress(x, y, c)) - int(*b.sampleAddress(x, y, c)));
      count += difference > 30;
    }
  return count;
}

// Why the fake portal's sessions cannot run here (empty when they can); the
// Python that runs the fake portal.
std::string portalSkipReason(std::string* python) {
  std::string missing = DesktopSessionToolsMissing();
  if (!missing.empty()) return missing + " is not installed (tools/install-deps installs it)";
  auto found = FindPython("dbus gi");
  if (!found) return "no python3 imports dbus and gi (tools/install-deps installs python3-dbus, python3-gi)";
  *python = *found;
  return "";
}

// The session's setup lines: the fake portal started on the session bus,
// logging each call to $dir/log and answering from $dir/answers, one line
// a call, once $dir/answers.go appears.
std::string portalSetup(const std::string& python) {
  return ShellQuote(python) + " " + ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/fake_file_portal.py") +
         " \"$dir/log\" \"$dir/answers\" & portal=$!\n"
         "trap 'kill $portal' EXIT\n"
         "wait_for \"$dir/log.ready\"\n";
}

// picture WID FILE [from|like OLD] puts the window's picture into FILE (a
// PNG) once what the test did is drawn: two pictures taken in turn agree
// (the drawing has ended) and, given "from OLD", differ from the picture
// OLD (what was done is drawn), or, given "like OLD", differ from it in
// under 2 % of the pixels (the window is drawn again as it was). At most
// 30 s; then the last picture, for the test to judge.
const char kPictureHelper[] =
    "picture() {\n"
    "  local until=$(( $(date +%s) + 30 )) now=\"$2.now.ppm\" last=\"$2.last.ppm\" differing most\n"
    "  import -window \"$1\" \"ppm:$last\"\n"
    "  while [ \"$(date +%s)\" -lt $until ]; do\n"
    "    sleep 0.3; import -window \"$1\" \"ppm:$now\"\n"
    "    if cmp -s \"$now\" \"$last\"; then\n"
    "      [ -z \"$3\" ] && break\n"
    "      differing=$(compare -metric AE -fuzz 10% \"$4\" \"$now\" null: 2>&1)\n"
    "      [ \"$3\" = from ] && [ \"$differing\" != 0 ] && break\n"
    "      most=$(( $(identify -format '%w*%h' \"$now\") / 50 ))\n"
    "      [ \"$3\" = like ] && awk -v n=\"$differing\" -v most=$most 'BEGIN { exit !(n + 0 < most) }' && break\n"
    "    fi\n"
    "    mv \"$now\" \"$last\"\n"
    "  done\n"
    "  convert \"$now\" \"png:$2\"; rm -f \"$now\" \"$last\"\n"
    "}\n";

// Clicks the item, then waits until the portal has logged call number N.
std::string press(int item, int call) {
  return "at " + MainWindowItemCentre(item).text() + "; xdotool click 1\nwait_for \"$dir/log." +
         std::to_string(call) + "\"\n";
}

const nlohmann::json kPresetFilter =
    nlohmann::json::parse(R"json([["Kesmara settings (*.q1q)", [[0, "*.[qQ]1[qQ]"]]]])json");

TEST_F(PortalChooser, SaveLoadExportAndFolderQuestionsGoThroughThePortal) {
  std::string python;
  if (std::string why = portalSkipReason(&python); !why.empty()) GTEST_SKIP() << why;
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScratchFolder folder;
  std::string dir = folder.path();
  std::filesystem::create_directory(dir + "/presets");
  std::ofstream(dir + "/answers") << dir << "/saved.q1q\n" << dir << "/saved.q1q\n" << dir << "/planet.psd\n"
                                  << dir << "/presets\n" << dir << "/page.html\n";
  std::string setup = portalSetup(python);
  auto answer = [](int call) {
    return "touch \"$dir/answers.go\"\nwait_for \"$dir/log." + std::to_string(call) + ".done\"\n";
  };
  std::string actions =
      std::string(kPictureHelper) + "at " + MainWindowItemCentre(kPresetLabel).text() + "; xdotool click 1\n"
      "picture $wid \"$dir/before.png\"\n" +
      press(kSave, 1) +
      // The portal's chooser is up: the dialog is drawn anew when shown again.
      "xdotool windowunmap --sync $wid windowmap --sync $wid\n"
      "picture $wid \"$dir/during.png\" like \"$dir/before.png\"\n" + answer(1) + press(kLoad, 2) + answer(2) + press(kPsdButton, 3) + answer(3) +
      // The save names the file at once (an empty one); the export's
      // modal progress window holds the dialog until the finished PSD
      // takes that name, and a click before then would go to it.
      "wait_starts \"$dir/planet.psd\" 8BPS\nwait_alone\n" +
      press(kWebPage, 4) + answer(4) + "wait_for \"$dir/log.5\"\n" + answer(5) +
      "at " + MainWindowItemCentre(kOk).text() + "; xdotool click 1\n";
  ASSERT_TRUE(RunBusSession(server, dir, setup, "KESMARA_OPENER=true " + ShellQuote(KESMARA_PROGRAM) + " render --size 32x32 --dialog -o " + ShellQuote(dir + "/out.png"),
                                actions));

  auto log = calls(dir + "/log");
  ASSERT_EQ(log.size(), 5u);
  for (const auto& call : log) {
    EXPECT_EQ(call["parent"].get<std::string>().rfind("x11:", 0), 0u) << call.dump();
    EXPECT_EQ(call["options"]["modal"], true) << call.dump();
  }
  EXPECT_EQ(log[0]["method"], "SaveFile");
  EXPECT_EQ(log[0]["title"], "Kesmara: Save Settings File") << "a save has no message: its title says what it saves";
  EXPECT_EQ(log[0]["options"]["current_name"], "Kesmara settings.q1q");
  EXPECT_EQ(log[0]["options"]["filters"], kPresetFilter);
  EXPECT_EQ(log[1]["method"], "OpenFile");
  EXPECT_EQ(log[1]["title"], "Open a settings file");
  EXPECT_EQ(log[1]["options"]["filters"], kPresetFilter);
  EXPECT_EQ(log[1]["options"]["current_folder"], dir) << "the next question starts where the last one ended";
  EXPECT_FALSE(log[1]["options"].contains("directory"));
  EXPECT_EQ(log[2]["method"], "SaveFile");
  EXPECT_EQ(log[2]["title"], "Kesmara: Save Layered PSD");
  EXPECT_EQ(log[2]["options"]["current_name"], "Kesmara layers.psd");
  EXPECT_FALSE(log[2]["options"].contains("filters"));
  EXPECT_EQ(log[3]["method"], "OpenFile");
  EXPECT_EQ(log[3]["title"], "Choose a folder of Kesmara presets");
  EXPECT_EQ(log[3]["options"]["directory"], true);
  EXPECT_EQ(log[4]["method"], "SaveFile");
  EXPECT_EQ(log[4]["title"], "Kesmara: Save Gallery Page");
  EXPECT_EQ(log[4]["options"]["current_name"], "Kesmara presets.html");

  std::ifstream psd(dir + "/planet.psd", std::ios::binary);
  char signature[4] = {};
  psd.read(signature, 4);
  EXPECT_EQ(std::string(signature, 4), "8BPS") << "the PSD export wrote where the portal said";
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/saved.q1q"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/page.html")) << "the gallery page went where the portal said";

  HostImage before, during;
  std::string error;
  ASSERT_TRUE(LoadImageFile(dir + "/before.png", &before, &error)) << error;
  ASSERT_TRUE(LoadImageFile(dir + "/during.png", &during, &error)) << error;
  ASSERT_EQ(before.width, during.width);
  ASSERT_EQ(before.height, during.height);
  EXPECT_LT(differingPixels(before, during), before.width * before.height / 50)
      << "the window mapped again while the portal's chooser was up is drawn as before";
  if (const char* keep = std::getenv("KESMARA_TEST_SAVE_DIR"))
    std::filesystem::copy_file(dir + "/during.png", std::string(keep) + "/portal-during.png",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

namespace {

// Without a portal on the bus the toolkit's own chooser comes up, and a
// user works its list on screen: the mouse wheel scrolls it, a click gives
// the list the keys, typing selects by name, Down moves on, Return opens
// the selected preset.
TEST_F(PortalChooser, WithoutAPortalTheBuiltInListIsWorkedOnScreen) {
  std::string missing = DesktopSessionToolsMissing();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (tools/install-deps installs it)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScratchFolder folder;
  std::string dir = folder.path();
  std::filesystem::create_directories(dir + "/list/a folder");
  // A preset with Size 90 among plain ones, written by the independent
  // encoder (with a "._" companion for one, which the list hides).
  if (!SettingsEncoderPython()) GTEST_SKIP() << "no python3 runs the settings encoder";
  ASSERT_EQ(EncodeSettingsFile("--set planetSize=90", dir + "/list/planet 11.q1q"), std::nullopt);
  for (const char* name : {"plain.q1q", "planet 1.q1q", "planet 10.q1q", "planet 12.q1q", "planet 2.q1q"})
    ASSERT_EQ(EncodeSettingsFile("", dir + "/list/" + name), std::nullopt);
  std::ofstream(dir + "/list/._planet 11.q1q") << "a companion";
  for (int i = 10; i < 26; ++i) std::ofstream(dir + "/list/sky " + std::to_string(i) + ".q1q") << "not read\n";
  std::ofstream(dir + "/list/notes.txt") << "not a preset\n";
  WindowSpot ok = MainWindowItemCentre(kOk);
  // The chooser's list lies at (16, 58) of its window; its name field at (70, 352).
  std::string actions =
      std::string(kPictureHelper) + "at " + MainWindowItemCentre(kPresetLabel).text() + "; xdotool click 1\n"
      "at " + MainWindowItemCentre(kLoad).text() + "; xdotool click 1\n"
      "wait_window '^Kesmara: Open$'\n"
      "xdotool mousemove --window $other 200 363 click 1 key ctrl+a BackSpace type --delay 20 " +
      ShellQuote(dir + "/list") + "\npicture $other \"$dir/typed.png\"\n"
      "xdotool key Return\npicture $other \"$dir/top.png\" from \"$dir/typed.png\"\n"
      "xdotool mousemove --window $other 200 200 click 5 click 5\n"
      "picture $other \"$dir/wheeled.png\" from \"$dir/top.png\"\n"
      "xdotool mousemove --window $other 200 300 click 1 type --delay 20 'planet 1'\n"
      "xdotool key Down Down\npicture $other \"$dir/chooser.png\" from \"$dir/wheeled.png\"\n"
      "xdotool key Return\nwait_alone\n"
      "at " + ok.text() + "; xdotool click 1\n";
  ASSERT_TRUE(RunBusSession(server, dir, "",
                                ShellQuote(KESMARA_PROGRAM) + " render --size 16x16 --dialog --record " +
                                    ShellQuote(dir + "/r.txt") + " -o " + ShellQuote(dir + "/out.png"),
                                actions));
  std::ifstream recorded(dir + "/r.txt");
  std::string all((std::istreambuf_iterator<char>(recorded)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("0014 integer 90"), std::string::npos) << "the preset chosen in the list was loaded:\n" << all;
  EXPECT_TRUE(std::filesystem::exists(dir + "/chooser.png"));
  HostImage top, wheeled;
  std::string error;
  ASSERT_TRUE(LoadImageFile(dir + "/top.png", &top, &error)) << error;
  ASSERT_TRUE(LoadImageFile(dir + "/wheeled.png", &wheeled, &error)) << error;
  ASSERT_EQ(top.width, wheeled.width);
  EXPECT_GT(differingPixels(top, wheeled), 500) << "the mouse wheel scrolled the list";
  if (const char* keep = std::getenv("KESMARA_TEST_SAVE_DIR"))
    for (const char* picture : {"chooser.png", "wheeled.png"})
      std::filesystem::copy_file(dir + "/" + picture, std::string(keep) + "/builtin-" + picture,
                                 std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

namespace {

// The portal answers with file:// URIs; only local paths are taken.
TEST(PortalAnswers, OnlyLocalFileUrisGiveAPath) {
  struct Case {
    const char* uri;
    const char* path;
  } cases[] = {
      {"file:///tmp/a.q1q", "/tmp/a.q1q"},
      {"file://localhost/tmp/a%20b.q1q", "/tmp/a b.q1q"},
      {"file:///tmp/%C3%A9t%C3%A9", "/tmp/\xC3\xA9t\xC3\xA9"},
      {"file://elsewhere/tmp/a.q1q", ""},
      {"https://example.org/a.q1q", ""},
      {"file:///tmp/a%00b", ""},
      {"file:///tmp/a%2", ""},
      {"file:///tmp/a%zz", ""},
      {"file://", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PathOfFileUri(c.uri), c.path) << c.uri;
  for (const char* path : {"/tmp/a b%c.q1q", "/tmp/\xC3\xA9t\xC3\xA9 #1?.psd", "/"})
    EXPECT_EQ(PathOfFileUri(FileUriOfPath(path)), path) << "there and back";
  EXPECT_EQ(FileUriOfPath("/tmp/a b"), "file:///tmp/a%20b");
}

// A quit while the portal's chooser is up (SIGTERM: a logout) ends the run
// as Cancel does: the chooser's question answers cancelled, the dialog is
// cancelled, exit code 1, no image written, no settings cached, and the
// memory-dot map written.
TEST_F(PortalChooser, SigtermWhileThePortalIsUpEndsTheRunAsCancel) {
  std::string python;
  if (std::string why = portalSkipReason(&python); !why.empty()) GTEST_SKIP() << why;
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScratchFolder folder;
  std::string dir = folder.path();
  std::ofstream(dir + "/answers") << dir << "/never.q1q\n";  // never let go: the chooser stays up
  std::string actions = press(kSave, 1) +
                        "( sleep 60; kill -KILL $pid ) >/dev/null 2>&1 & watchdog=$!\n"
                        "kill -TERM $pid; wait $pid; echo $? >\"$dir/status\"\n"
                        "kill $watchdog 2>/dev/null; exit 0\n";
  ASSERT_TRUE(RunBusSession(server, dir, portalSetup(python),
                            ShellQuote(KESMARA_PROGRAM) + " render --size 32x32 --dialog -o " +
                                ShellQuote(dir + "/out.png"),
                            actions));
  std::ifstream status(dir + "/status");
  int code = -1;
  status >> code;
  EXPECT_EQ(code, 1) << "ended as Cancel ends it";
  EXPECT_FALSE(std::filesystem::exists(dir + "/out.png"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/never.q1q"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/prefs/Kesmara cached settings C"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/prefs/Kesmara memdot map 3"));
}

}  // namespace

namespace {

// The run whose answers are tried: kesmara's error output kept in
// $dir/err, its settings recorded in $dir/r.txt.
std::string recordedRun() {
  return ShellQuote(KESMARA_PROGRAM) + " render --size 32x32 --dialog --record \"$dir/r.txt\" -o \"$dir/out.png\" 2>\"$dir/err\"";
}

// Lets the portal give its answer to call N and waits until kesmara has
// left the bus with it.
std::string letPortalAnswer(int call) {
  return "touch \"$dir/answers.go\"\nwait_for \"$dir/log." + std::to_string(call) + ".done\"\n";
}

// The factory planet is not of size 90; the presets chosen here are.
// Seconds the fake portal and the dialog may take to send and read an answer
// of 200,000 items and come back to the user: a bound against a hang, far
// above the second or two this takes, as the sanitizer build on two busy
// cores took more than 10.
constexpr int kVastAnswerBound = 60;
constexpr char kChosenPresetSize[] = "--set planetSize=90";
constexpr char kChosenPresetRecord[] = "0014 integer 90";
const std::string kUsingOwnChooser = "using Kesmara's own";

// Helpers for the actions of these sessions: said TEXT N waits until
// kesmara's error output holds N lines with TEXT; within SECONDS FILE waits
// that long for FILE.
const char kAnswerHelpers[] =
    "said() {\n"
    "  for i in $(seq 300); do [ \"$(grep -c \"$1\" \"$dir/err\" 2>/dev/null)\" -ge \"$2\" ] && return 0; sleep 0.1; done\n"
    "  give_up \"kesmara did not say $1\"\n"
    "}\n"
    "within() {\n"
    "  for i in $(seq $(( $1 * 10 ))); do [ -e \"$2\" ] && return 0; sleep 0.1; done\n"
    "  give_up \"no $2 within $1 s\"\n"
    "}\n"
    // glide X0 Y0 X1 Y1 moves the mouse over the main window as a hand
    // does, in six steps from one point to the other, and leaves it there.
    "glide() {\n"
    "  for i in 1 2 3 4 5 6; do\n"
    "    xdotool mousemove --window $wid $(( $1 + ($3 - $1) * i / 6 )) $(( $2 + ($4 - $2) * i / 6 )); sleep 0.05\n"
    "  done\n"
    "}\n";

// Sessions with the fake portal answering as told, in a scratch folder
// holding a preset of size 90 ("chosen.q1q").
class PortalAnswer : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    if (std::string why = portalSkipReason(&python_); !why.empty()) GTEST_SKIP() << why;
    if (!SettingsEncoderPython()) GTEST_SKIP() << "no python3 runs the settings encoder";
    server_ = std::make_unique<XvfbServer>();
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    ASSERT_EQ(EncodeSettingsFile(kChosenPresetSize, dir() + "/chosen.q1q"), std::nullopt);
  }

  const std::string& dir() const { return folder_.path(); }

  // Runs the session: the portal gives the answers (one line a call), the
  // actions end with OK unless told how they end.
  ::testing::AssertionResult run(const std::string& answers, const std::string& actions,
                                 const std::string& ending = "at " + MainWindowItemCentre(kOk).text() +
                                                             "; xdotool click 1\n") {
    std::ofstream(dir() + "/answers") << answers;
    return RunBusSession(*server_, dir(), portalSetup(python_) + kAnswerHelpers, recordedRun(), actions + ending);
  }

  bool choseThePreset() const { return FileText(dir() + "/r.txt").find(kChosenPresetRecord) != std::string::npos; }

  std::string python_;
  std::unique_ptr<XvfbServer> server_;
  ScratchFolder folder_;
};

// Escape and the close box end the portal's chooser with response 2, as
// Cancel does with 1: the question is cancelled once, no second chooser
// comes up (the next click on the dialog reaches the portal again), for
// the load, the save and the gallery's folder question alike.
TEST_F(PortalAnswer, EscapeInThePortalsChooserCancelsOnce) {
  ASSERT_TRUE(run("dismiss\ndismiss\ndismiss\n", press(kLoad, 1) + letPortalAnswer(1) + press(kSave, 2) +
                                                     letPortalAnswer(2) + press(kWebPage, 3) + letPortalAnswer(3) +
                                                     "wait_alone\n"));
  auto log = calls(dir() + "/log");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0]["method"], "OpenFile");
  EXPECT_EQ(log[1]["method"], "SaveFile");
  EXPECT_EQ(log[2]["options"]["directory"], true);
  EXPECT_EQ(FileText(dir() + "/err").find(kUsingOwnChooser), std::string::npos) << FileText(dir() + "/err");
  EXPECT_FALSE(std::filesystem::exists(dir() + "/Kesmara settings.q1q"));
}

// Another client of the session bus sends the portal's Response for the
// request while the portal's chooser is up, naming a file: ignored, on a
// save (an unrelated notes.txt is left as it was) and on a load (the
// preset it names is not loaded); the portal's own answer then does what
// the user chose.
TEST_F(PortalAnswer, AnAnswerFromAnotherClientOfTheBusIsIgnored) {
  const std::string notes = "notes of the user's own\n";
  std::ofstream(dir() + "/notes.txt") << notes;
  auto impostor = [&](int call, const std::string& path) {
    return ShellQuote(python_) + " " + ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/impostor_portal_answer.py") +
           " \"$dir/log\" " + std::to_string(call) + " " + ShellQuote(path) + "\nsaid 'not the desktop.s portal' " +
           std::to_string(call) + "\n";
  };
  std::string saved = dir() + "/saved.q1q";
  ASSERT_TRUE(run(saved + "\n" + saved + "\n", press(kSave, 1) + impostor(1, dir() + "/notes.txt") +
                                                   letPortalAnswer(1) + press(kLoad, 2) +
                                                   impostor(2, dir() + "/chosen.q1q") + letPortalAnswer(2) +
                                                   "wait_alone\n"));
  EXPECT_EQ(FileText(dir() + "/notes.txt"), notes) << "the impostor's answer to the save was not taken";
  EXPECT_TRUE(std::filesystem::is_regular_file(saved)) << "the portal's answer was";
  EXPECT_FALSE(choseThePreset()) << "the preset the impostor named was not loaded:\n" << FileText(dir() + "/r.txt");
}

// The portal may answer before its reply to the call (the Request API
// allows it): that answer is the portal's own and is taken, a choice as
// well as Escape. An impostor's answer is still refused, and the portal's
// Escape and Cancel after it end the question.
TEST_F(PortalAnswer, AnAnswerBeforeTheCallsReplyIsTakenAndImpostorsStillRefused) {
  const std::string notes = "notes of the user's own\n";
  std::ofstream(dir() + "/notes.txt") << notes;
  std::string impostor = ShellQuote(python_) + " " +
                         ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/impostor_portal_answer.py") + " \"$dir/log\" ";
  // The impostor answers call N, and kesmara has refused SEEN impostors.
  auto refused = [&](int call, int seen) {
    return impostor + std::to_string(call) + " \"$dir/notes.txt\"\nsaid 'not the desktop.s portal' " +
           std::to_string(seen) + "\n";
  };
  auto questionEnded = [](int call) { return "wait_for \"$dir/log." + std::to_string(call) + ".done\"\n"; };
  ASSERT_TRUE(run("early " + dir() + "/chosen.q1q\nearly dismiss\ndismiss\ncancel\n",
                  press(kLoad, 1) + questionEnded(1) + press(kSave, 2) + questionEnded(2) + press(kSave, 3) +
                      refused(3, 1) + letPortalAnswer(3) + press(kSave, 4) + refused(4, 2) + letPortalAnswer(4) +
                      "wait_alone\n"));
  std::string err = FileText(dir() + "/err");
  EXPECT_TRUE(choseThePreset()) << "the early answer was taken:\n" << FileText(dir() + "/r.txt") << err;
  EXPECT_EQ(calls(dir() + "/log").size(), 4u);
  std::vector<std::string> presets;
  for (const auto& item : std::filesystem::directory_iterator(dir()))
    if (item.path().extension() == ".q1q") presets.push_back(item.path().filename().string());
  EXPECT_EQ(presets, std::vector<std::string>{"chosen.q1q"}) << "every save was cancelled";
  EXPECT_EQ(FileText(dir() + "/notes.txt"), notes) << "the impostors' answers were not taken";
  size_t impostorNotes = 0;
  for (size_t at = err.find("not the desktop's portal"); at != std::string::npos;
       at = err.find("not the desktop's portal", at + 1))
    ++impostorNotes;
  EXPECT_EQ(impostorNotes, 2u) << "only the impostors' answers were refused:\n" << err;
  EXPECT_EQ(err.find(kUsingOwnChooser), std::string::npos) << err;
}

// A portal that never answers (its window unseen, say) does not hold the
// dialog: Escape pressed in the dialog gives the question up as cancelled
// and asks the portal to close its request; the next question reaches
// the portal again.
TEST_F(PortalAnswer, EscapeInTheDialogGivesUpAQuestionThePortalHolds) {
  ASSERT_TRUE(run("hold\ncancel\n", press(kLoad, 1) + "xdotool key Escape\nwait_for \"$dir/log.1.closed\"\n"
                                     "wait_for \"$dir/log.1.done\"\n" + press(kSave, 2) + letPortalAnswer(2) +
                                     "wait_alone\n"));
  EXPECT_EQ(calls(dir() + "/log").size(), 2u);
  EXPECT_FALSE(choseThePreset());
  EXPECT_EQ(FileText(dir() + "/err").find(kUsingOwnChooser), std::string::npos) << FileText(dir() + "/err");
}

// The dialog's Cancel button, clicked while the portal holds its question,
// gives the question up as Escape does: cancelled, the portal asked to
// close its request. A press on Cancel that the mouse takes off the button
// before it is let go is no click: the question stays. The click ends the
// question only: the dialog then reaches the portal again, and the next
// click on Cancel cancels the dialog (exit code 1, no image written).
TEST_F(PortalAnswer, TheDialogsCancelGivesUpAQuestionThePortalHolds) {
  constexpr int kCancel = 2;
  WindowSpot load = MainWindowItemCentre(kLoad), save = MainWindowItemCentre(kSave);
  WindowSpot cancel = MainWindowItemCentre(kCancel), beside{cancel.x - 150, cancel.y};
  auto glide = [](WindowSpot from, WindowSpot to) { return "glide " + from.text() + " " + to.text() + "\n"; };
  std::string pressTakenOffThenClick = glide(load, cancel) + "xdotool mousedown 1\n" + glide(cancel, beside) +
                                       "xdotool mouseup 1\n" + glide(beside, cancel) + "xdotool click 1\n";
  ASSERT_TRUE(run("hold\ncancel\n",
                  press(kLoad, 1) + pressTakenOffThenClick +
                      "wait_for \"$dir/log.1.closed\"\nwait_for \"$dir/log.1.done\"\n" + press(kSave, 2) +
                      // The dialog asks again: its window is still there.
                      "shot $wid \"$dir/asking-again.png\"\n" + letPortalAnswer(2) + "wait_alone\n",
                  "( sleep 60; kill -KILL $pid ) >/dev/null 2>&1 & watchdog=$!\n" + glide(save, cancel) +
                      "xdotool click 1\nwait $pid; echo $? >\"$dir/status\"\nkill $watchdog 2>/dev/null; exit 0\n"));
  EXPECT_EQ(calls(dir() + "/log").size(), 2u);
  EXPECT_EQ(FileText(dir() + "/status"), "1\n") << "the second Cancel cancelled the dialog";
  EXPECT_FALSE(std::filesystem::exists(dir() + "/out.png"));
  EXPECT_FALSE(choseThePreset());
  EXPECT_EQ(FileText(dir() + "/err").find(kUsingOwnChooser), std::string::npos) << FileText(dir() + "/err");
  KeepTestPicture(dir() + "/asking-again.png", "portal-cancel-asking-again.png");
}

// The folder the last question ended in is handed to the portal as the
// current folder in the next run too: a preset loaded in one run, the
// next run's save and load start in its folder.
TEST_F(PortalAnswer, TheNextRunsQuestionsStartInTheFolderTheLastOneEndedIn) {
  ASSERT_TRUE(run(dir() + "/chosen.q1q\n", press(kLoad, 1) + letPortalAnswer(1) + "wait_alone\n"));
  ASSERT_TRUE(choseThePreset());
  for (const char* left : {"log", "log.ready", "log.1", "log.1.done"}) std::filesystem::remove(dir() + "/" + left);
  ASSERT_TRUE(run("cancel\ncancel\n", press(kSave, 1) + letPortalAnswer(1) + press(kLoad, 2) + letPortalAnswer(2) +
                                           "wait_alone\n"));
  auto log = calls(dir() + "/log");
  ASSERT_EQ(log.size(), 2u);
  for (const auto& call : log) EXPECT_EQ(call["options"]["current_folder"], dir()) << call.dump();
}

// The portal leaves the bus while its chooser is up, without answering:
// the toolkit's own chooser asks instead, and its answer is taken.
TEST_F(PortalAnswer, ThePortalLeavingTheBusHandsTheQuestionToTheBuiltInChooser) {
  // The built-in chooser's name field lies at (200, 363) of its window.
  ASSERT_TRUE(run("leave\n", press(kLoad, 1) +
                                 "touch \"$dir/answers.go\"\nwait_window '^Kesmara: Open$'\n"
                                 "xdotool mousemove --window $other 200 363 click 1 key ctrl+a BackSpace "
                                 "type --delay 20 \"$dir/chosen.q1q\"\nxdotool key Return\nwait_alone\n"));
  EXPECT_NE(FileText(dir() + "/err").find("went away without answering"), std::string::npos)
      << FileText(dir() + "/err");
  EXPECT_TRUE(choseThePreset()) << "the built-in chooser's answer was loaded:\n" << FileText(dir() + "/r.txt");
}

// An answer of 200,000 URIs: its first is taken (the question takes one)
// and the dialog goes on taking clicks (a bound far above what reading the
// answer takes; the wait ends as soon as the click gets through).
TEST_F(PortalAnswer, AnAnswerOfAVastListTakesItsFirstItem) {
  ASSERT_TRUE(run("many " + dir() + "/chosen.q1q\ncancel\n",
                  press(kLoad, 1) + "touch \"$dir/answers.go\"\nwithin " + std::to_string(kVastAnswerBound) +
                      " \"$dir/log.1.done\"\n" + press(kSave, 2) + letPortalAnswer(2) + "wait_alone\n"));
  EXPECT_TRUE(choseThePreset()) << "the answer's first item was loaded:\n" << FileText(dir() + "/r.txt");
  EXPECT_EQ(calls(dir() + "/log").size(), 2u);
}

}  // namespace
