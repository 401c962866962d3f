// Files dragged onto the dialog on screen by other programs: kesmara runs
// under a private X display with a window manager, and a drag source of the
// desktop's protocol (tests/tools/xdnd_source.py) plays a file manager, a
// careless one and a hostile one: messages naming windows that are gone or
// atoms that do not exist, file lists with entries that name no local file
// and lists of a thousand files. The dialog goes on, takes only local
// presets, answers the source whether the place takes the drop, and lights
// the memory well while a preset is held over it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/FileUris.h"
#include "tests/support/BusSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SettingsEncoder.h"
#include "tests/support/ToolboxTestSupport.h"
#include "tests/support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

// The record line of a preset dropped in (planet size 90) and of the
// settings kept.
constexpr char kDroppedSize[] = "0014 integer 90";
constexpr char kDroppedPreset[] = "big moon.q1q";

// The escaped path of a file's URI, after "file://" and a host.
std::string escapedPath(const std::string& path) { return FileUriOfPath(path).substr(std::string("file://").size()); }

std::string thisMachine() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

class DragInScreen : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    std::string missing = DesktopSessionToolsMissing();
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (tools/install-deps installs it)";
    python_ = FindPython("Xlib");
    if (!python_) GTEST_SKIP() << "no python3 imports Xlib (tools/install-deps installs python3-xlib)";
    if (!SettingsEncoderPython()) GTEST_SKIP() << "no python3 runs the settings encoder";
    ASSERT_EQ(EncodeSettingsFile("--set planetSize=90", dir() + "/" + kDroppedPreset), std::nullopt);
  }

  const std::string& dir() const { return folder_.path(); }

  // The shell functions of the session: `drag OPTIONS FILE X Y` runs the
  // source onto the main window, `root_of ITEM` sets $x $y to the item's
  // centre on the screen.
  std::string helpers() const {
    std::string text = "drag() { " + ShellQuote(*python_) + " " +
                       ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/xdnd_source.py") +
                       " \"${@:1:$#-2}\" $wid \"${@: -2:1}\" \"${@: -1}\"; }\n";
    for (int item : {kOk, kPreview, kMemoryWell}) {
      WindowSpot spot = MainWindowItemCentre(item);
      text += "root_of_" + std::to_string(item) + "() { xdotool mousemove --window $wid " + spot.text() +
              "; eval $(xdotool getmouselocation --shell); x=$X; y=$Y; }\n";
    }
    return text;
  }

  static std::string clickOk() { return "root_of_" + std::to_string(kOk) + "; xdotool mousemove $x $y click 1\n"; }

  // Runs kesmara's dialog on a 16 x 16 image, recording its settings.
  DesktopRun run(const std::string& actions) {
    XvfbServer server;
    if (server.display().empty()) return DesktopRun{-1, "", "Xvfb did not start"};
    WindowManager manager(server.display());
    if (!manager.running()) return DesktopRun{-1, "", "openbox did not start: " + manager.messages()};
    return RunDesktopSession(server.display(), dir(),
                             "render --size 16x16 --dialog --record " + ShellQuote(dir() + "/r.txt") + " -o " +
                                 ShellQuote(dir() + "/out.png"),
                             helpers() + actions);
  }

  std::string recorded() const { return FileText(dir() + "/r.txt"); }

  std::optional<std::string> python_;
  ScratchFolder folder_;
};

// Messages of a source whose window went away (after XdndEnter, or after
// handing over its list) and an XdndEnter naming an atom that does not
// exist are reported and dropped; a drop after them loads, OK ends the run
// with the image written and the memory dots' map kept.
TEST_F(DragInScreen, HostileMessagesLeaveTheDialogRunning) {
  std::string preset = "\"$dir/" + std::string(kDroppedPreset) + "\"";
  DesktopRun result = run("root_of_18\n"
                          "drag --bogus-atom " + preset + " $x $y || give_up 'the drop after a bad atom was refused'\n"
                          "drag --close-after enter " + preset + " $x $y\n"
                          "drag --type-list --close-after enter " + preset + " $x $y\n"
                          "drag --close-after list " + preset + " $x $y\n"
                          "drag --type-list " + preset + " $x $y || give_up 'the last drop was refused'\n" +
                          clickOk());
  ASSERT_EQ(result.status, 0) << result.log << result.script;
  EXPECT_TRUE(fs::exists(dir() + "/out.png"));
  EXPECT_TRUE(fs::exists(dir() + "/prefs/Kesmara memdot map 3")) << "the memory dots' map is written at the end";
  EXPECT_NE(recorded().find(kDroppedSize), std::string::npos) << recorded();
  EXPECT_NE(result.log.find("closed its window"), std::string::npos) << result.log;
}

// A list whose entries name no local file (a relative reference, a %00 or
// a raw NUL byte that would cut the path short, a host whose name is a
// prefix of this machine's) is refused as the drag moves and loads nothing.
TEST_F(DragInScreen, EntriesThatNameNoLocalFileAreRefused) {
  std::string host = thisMachine();
  ASSERT_GT(host.size(), 1u);
  std::string good = dir() + "/" + kDroppedPreset;
  std::ofstream(dir() + "/bad.txt") << "fix/" << kDroppedPreset << "\r\n"
                                    << "file://" << escapedPath(good) << "%00.txt\r\n"
                                    << "file://" << escapedPath(good) << '\0' << ".txt\r\n"
                                    << "file://" << host.substr(0, host.size() - 1) << escapedPath(good) << "\r\n";
  DesktopRun result = run("root_of_18\n"
                          "drag --list \"$dir/bad.txt\" - $x $y; echo $? > \"$dir/answer\"\n" +
                          clickOk());
  ASSERT_EQ(result.status, 0) << result.log << result.script;
  EXPECT_EQ(FileText(dir() + "/answer"), "1\n") << "the source hears the drop refused";
  EXPECT_EQ(recorded().find(kDroppedSize), std::string::npos) << "nothing was loaded:\n" << recorded();
  EXPECT_NE(result.log.find("4 entries of the dragged file list name no file of this machine"), std::string::npos)
      << result.log;
}

// A thousand files dropped on the preview load one preset, and on the
// memory well fill only the empty dots; the OK pressed right after the
// drops is taken within seconds (each file its own drop took 26 s).
TEST_F(DragInScreen, AThousandFilesAreAsManyAsTheTargetTakes) {
  std::ofstream list(dir() + "/many.txt");
  for (int i = 0; i < 1000; ++i) list << FileUriOfPath(dir() + "/" + kDroppedPreset) << "\r\n";
  list.close();
  DesktopRun result = run("t0=$(date +%s%N)\n"
                          "root_of_18; drag --list \"$dir/many.txt\" - $x $y || give_up 'the preview refused'\n"
                          "root_of_119; drag --list \"$dir/many.txt\" - $x $y || give_up 'the well refused'\n" +
                          clickOk() +
                          "for i in $(seq 1200); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done\n"
                          "echo $(( ($(date +%s%N) - t0) / 1000000 )) > \"$dir/ms\"\n");
  ASSERT_EQ(result.status, 0) << result.log << result.script;
  EXPECT_LT(std::stoi("0" + FileText(dir() + "/ms")), 20000) << "both drops and the OK took that many ms";
  EXPECT_NE(recorded().find(kDroppedSize), std::string::npos) << recorded();
  std::string preset = FileText(dir() + "/" + kDroppedPreset);
  int dots = 0, droppedDots = 0;
  for (const auto& entry : fs::directory_iterator(dir() + "/prefs")) {
    if (entry.path().filename().string().rfind("Kesmara memory dot", 0) != 0) continue;
    ++dots;
    droppedDots += FileText(entry.path()).substr(0, preset.size()) == preset.substr(0, preset.size());
  }
  EXPECT_LE(dots, 25);
  EXPECT_GE(droppedDots, 1) << "the well took the preset";
  EXPECT_NE(result.log.find("only the first 64 dragged files are taken"), std::string::npos) << result.log;
}

// The source hears, move by move, whether the place takes the drop: a text
// file nowhere, a preset on the memory well and on the preview.
TEST_F(DragInScreen, TheSourceHearsWhatThePlaceTakes) {
  std::ofstream(dir() + "/notes.txt") << "not a preset\n";
  std::string log = " --status-log \"$dir/status\" --leave ";
  DesktopRun result = run("root_of_119; drag" + log + "\"$dir/notes.txt\" $x $y\n"
                          "drag" + log + "\"$dir/" + kDroppedPreset + "\" $x $y\n"
                          "root_of_18; drag" + log + "\"$dir/notes.txt\" $x $y\n"
                          "drag" + log + "\"$dir/" + kDroppedPreset + "\" $x $y\n" +
                          clickOk());
  ASSERT_EQ(result.status, 0) << result.log << result.script;
  std::vector<bool> accepted;
  std::ifstream in(dir() + "/status");
  for (std::string line; std::getline(in, line);) {
    nlohmann::json status = nlohmann::json::parse(line);
    EXPECT_TRUE(status["answered"].get<bool>()) << line;
    accepted.push_back(status["accept"].get<bool>());
  }
  EXPECT_EQ(accepted, (std::vector<bool>{false, true, false, true})) << "text on the well, preset on the well, "
                                                                        "text on the preview, preset on the preview";
  EXPECT_EQ(recorded().find(kDroppedSize), std::string::npos) << "a drag that left loads nothing";
}

// While a preset is held over the memory well, the well shows its pressed
// look and focus ring; held over the preview, the window lights its frame
// (the preview has no light of its own). Once the drag leaves, each is as
// before.
TEST_F(DragInScreen, ThePlaceUnderAHeldPresetLightsUp) {
  WindowSpot well = MainWindowItemCentre(kMemoryWell);
  std::string wellBox = "100x100+" + std::to_string(well.x - 50) + "+" + std::to_string(well.y - 50);
  // The window's left edge beside the preview, where its frame lights.
  std::string edgeBox = "8x100+0+200";
  std::string preset = " \"$dir/" + std::string(kDroppedPreset) + "\" $x $y";
  // shot BOX FILE: that part of the window; lit BOX FILE OP N: waits until
  // that many pixels of it (-gt, -lt) differ from FILE.
  std::string actions =
      "shot() { import -window $wid -crop $1 +repage \"png:$2\"; }\n"
      "lit() {\n"
      "  for i in $(seq 200); do\n"
      "    shot $1 \"$dir/now.png\"; n=$(compare -metric AE \"$2\" \"$dir/now.png\" null: 2>&1)\n"
      "    [ \"${n%%.*}\" \"$3\" \"$4\" ] && return 0; sleep 0.1\n"
      "  done\n"
      "  give_up \"$n pixels of $1 differ\"\n"
      "}\n"
      // The well as the dialog left it once its first picture was drawn.
      "settled \"$dir/shown.ppm\"\n"
      "shot " + wellBox + " \"$dir/well.png\"\n"
      "for i in $(seq 100); do\n"
      "  sleep 0.2; shot " + wellBox + " \"$dir/again.png\"\n"
      "  [ \"$(compare -metric AE \"$dir/well.png\" \"$dir/again.png\" null: 2>&1)\" = 0 ] && break\n"
      "  mv \"$dir/again.png\" \"$dir/well.png\"\n"
      "done\n"

      "root_of_119; drag --hold \"$dir/go-well\" --leave" + preset + " & source=$!\n"
      "lit " + wellBox + " \"$dir/well.png\" -gt 400; cp \"$dir/now.png\" \"$dir/well-held.png\"\n"
      "import -window $wid \"png:$dir/over-well.png\"\n"
      "touch \"$dir/go-well\"; wait $source; lit " + wellBox + " \"$dir/well.png\" -lt 20\n"

      "shot " + edgeBox + " \"$dir/edge.png\"\n"
      "root_of_18; drag --hold \"$dir/go-preview\" --leave" + preset + " & source=$!\n"
      "lit " + edgeBox + " \"$dir/edge.png\" -gt 150\n"
      "import -window $wid \"png:$dir/over-preview.png\"\n"
      "touch \"$dir/go-preview\"; wait $source; lit " + edgeBox + " \"$dir/edge.png\" -lt 5\n" +
      clickOk();
  DesktopRun result = run(actions);
  ASSERT_EQ(result.status, 0) << result.log << result.script;
  KeepTestPicture(dir() + "/over-well.png", "drag-in-over-well.png");
  KeepTestPicture(dir() + "/over-preview.png", "drag-in-over-preview.png");
  EXPECT_EQ(recorded().find(kDroppedSize), std::string::npos) << "a drag that left loads nothing";
}

// A preset dragged from a real file manager (Thunar, pcmanfm) onto the
// preview loads. The file manager shows a folder that is empty at first;
// the preset's icon is found where its window changed once the file came.
class FileManagerDragIn : public DragInScreen, public ::testing::WithParamInterface<const char*> {};

TEST_P(FileManagerDragIn, APresetDraggedFromTheFileManagerLoads) {
  std::string manager = GetParam();
  if (!RunCommand("command -v " + manager + " >/dev/null"))
    GTEST_SKIP() << manager << " is not installed (tools/install-deps installs it)";
  fs::create_directory(dir() + "/presets");
  WindowSpot labelCentre = MainWindowItemCentre(kPresetName);
  std::string label = "200x20+" + std::to_string(labelCentre.x - 100) + "+" + std::to_string(labelCentre.y - 10);
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  WindowManager windows(server.display());
  ASSERT_TRUE(windows.running()) << windows.messages();
  std::string actions =
      helpers() +
      // The file manager below the dialog, its folder empty.
      "NO_AT_BRIDGE=1 " + manager + " \"$dir/presets\" >\"$dir/fm.log\" 2>&1 &\n"
      "for i in $(seq 300); do fm=$(xdotool search --onlyvisible --name '^presets' | head -n 1); [ -n \"$fm\" ] && break; sleep 0.1; done\n"
      "[ -n \"$fm\" ] || give_up 'the file manager did not open'\n"
      "trap 'kill $(xdotool getwindowpid $fm)' EXIT\n"
      "xdotool windowmove $wid 0 0 windowmove $fm 300 740\n"
      // The empty folder once the window has stopped changing.
      "import -window $fm \"png:$dir/empty.png\"\n"
      "for i in $(seq 100); do\n"
      "  sleep 0.2; import -window $fm \"png:$dir/again.png\"\n"
      "  [ \"$(compare -metric AE \"$dir/empty.png\" \"$dir/again.png\" null: 2>&1)\" = 0 ] && break\n"
      "  mv \"$dir/again.png\" \"$dir/empty.png\"\n"
      "done\n"
      "cp \"$dir/" + std::string(kDroppedPreset) + "\" \"$dir/presets/\"\n"
      // Where the icon came: the box of changed pixels, the status line at
      // the bottom left out.
      "for i in $(seq 100); do\n"
      "  import -window $fm \"png:$dir/full.png\"\n"
      "  n=$(compare -metric AE \"$dir/empty.png\" \"$dir/full.png\" null: 2>&1); [ \"${n%%.*}\" -gt 500 ] && break; sleep 0.1\n"
      "done\n"
      "compare \"$dir/empty.png\" \"$dir/full.png\" -compose src -highlight-color black -lowlight-color white \"$dir/diff.png\"\n"
      "read w h ix iy <<< \"$(convert \"$dir/diff.png\" -gravity South -chop 0x40 +repage -format '%@' info: | tr 'x+' '  ')\"\n"
      "import -window $wid -crop " + label + " \"png:$dir/label.png\"\n"
      "root_of_18; tx=$x; ty=$y\n"
      "xdotool mousemove --window $fm $((ix + w / 2)) $((iy + h / 3)) mousedown 1\n"
      "for step in 8 16 24 40 80; do xdotool mousemove --window $fm $((ix + w / 2 + step)) $((iy + h / 3 - step)); sleep 0.1; done\n"
      "for step in 4 3 2 1 0; do xdotool mousemove $((tx + step * 40)) $((ty + step * 40)); sleep 0.2; done\n"
      "xdotool mouseup 1\n"
      // The preset's name shows once it loaded.
      "for i in $(seq 300); do\n"
      "  import -window $wid -crop " + label + " \"png:$dir/label-now.png\"\n"
      "  n=$(compare -metric AE \"$dir/label.png\" \"$dir/label-now.png\" null: 2>&1); [ \"${n%%.*}\" -gt 20 ] && break; sleep 0.1\n"
      "done\n"
      "[ \"${n%%.*}\" -gt 20 ] || give_up 'the preset name did not change'\n" +
      clickOk();
  ASSERT_TRUE(RunBusSession(server, dir(),
                            "",
                            ShellQuote(KESMARA_PROGRAM) + " render --size 16x16 --dialog --record " +
                                ShellQuote(dir() + "/r.txt") + " -o " + ShellQuote(dir() + "/out.png"),
                            actions));
  EXPECT_NE(recorded().find(kDroppedSize), std::string::npos) << recorded();
}

INSTANTIATE_TEST_SUITE_P(RealFileManagers, FileManagerDragIn, ::testing::Values("thunar", "pcmanfm"));

}  // namespace
