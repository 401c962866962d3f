// The desktop's own file chooser as a user meets it: the real desktop
// portal (xdg-desktop-portal with its GTK back end) on a private session bus
// under Xvfb with openbox, its GTK chooser worked with xdotool. Escape in
// it cancels the load once (no second chooser follows), and a preset named
// in capitals (SUNSET.Q1Q) is listed beside a file the filter hides and is
// chosen from the list; a later run's save starts in the folder the last
// question ended in; a portal started by hand on a bus that has no
// activation file for it is asked. What the real portal cannot stage (an
// impostor's answer, a portal leaving, a vast answer) is in
// PortalChooserTest.cpp; a portal the bus starts is below, with the fake.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/support/BusSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SettingsEncoder.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

constexpr char kPortal[] = "/usr/libexec/xdg-desktop-portal";
constexpr char kGtkPortal[] = "/usr/libexec/xdg-desktop-portal-gtk";


// The session's setup: the GTK back end, then the portal, each waited for
// on the bus; the portal picks the back end its .portal file names for the
// GNOME desktop (UseIn=gnome). The GTK processes keep their settings and
// files under $dir/home, where their choosers start in the working folder
// when the caller names none: the back end runs in $dir/FOLDER.
std::string realPortalSetup(const std::string& folder = "presets") {
  return std::string("export XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=keyfile NO_AT_BRIDGE=1 GTK_A11Y=none\n"
         "export XDG_CONFIG_HOME=\"$dir/home/config\" XDG_DATA_HOME=\"$dir/home/data\" "
         "XDG_CACHE_HOME=\"$dir/home/cache\"\n"
         "mkdir -p \"$dir/home/config/glib-2.0/settings\" \"$dir/home/data\" \"$dir/home/cache\"\n"
         "printf \"[org/gtk/settings/file-chooser]\\nstartup-mode='cwd'\\n\" "
         ">\"$dir/home/config/glib-2.0/settings/keyfile\"\n"
         "owned() {\n"
         "  for i in $(seq 300); do\n"
         "    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
         "org.freedesktop.DBus.NameHasOwner string:\"$1\" 2>/dev/null | grep -q 'boolean true' && return 0\n"
         "    sleep 0.1\n"
         "  done\n"
         "  give_up \"nothing took $1 on the bus\"\n"
         "}\n"
         "closed() {\n"
         "  for i in $(seq 300); do xwininfo -id \"$1\" 2>/dev/null | grep -q IsViewable || return 0; sleep 0.1; done\n"
         "  give_up \"the window $1 stayed up\"\n"
         "}\n") +
         "(cd \"$dir/" + folder + "\" && exec " + kGtkPortal + " 2>\"$dir/portal-gtk.log\") & backend=$!\n" +
         "trap 'kill $backend $portal 2>/dev/null' EXIT\n"
         "owned org.freedesktop.impl.portal.desktop.gtk\n" +
         kPortal + " 2>\"$dir/portal.log\" & portal=$!\n" +
         "owned org.freedesktop.portal.Desktop\n";
}

std::string missingTools() {
  std::string missing = DesktopSessionToolsMissing();
  if (!missing.empty()) return missing;
  for (const char* program : {kPortal, kGtkPortal})
    if (!std::filesystem::exists(program)) return program;
  if (!RunCommand("command -v dbus-send >/dev/null && command -v xwininfo >/dev/null")) return "dbus-send or xwininfo";
  return "";
}

// Sessions under Xvfb with openbox, in a scratch folder holding the
// preset SUNSET.Q1Q in $dir/presets (made by the independent encoder).
class DesktopPortal : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    if (std::string missing = missingTools(); !missing.empty())
      GTEST_SKIP() << missing << " is not installed (tools/install-deps --tests installs it)";
    if (!SettingsEncoderPython()) GTEST_SKIP() << "no python3 runs the settings encoder";
    server_ = std::make_unique<XvfbServer>();
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    manager_ = std::make_unique<WindowManager>(server_->display());
    ASSERT_TRUE(manager_->running()) << manager_->messages();
    std::filesystem::create_directory(folder_.pathOf("presets"));
    ASSERT_EQ(EncodeSettingsFile("--set planetSize=90", folder_.pathOf("presets/SUNSET.Q1Q")), std::nullopt);
  }

  ScratchFolder folder_;
  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<WindowManager> manager_;
};

std::string click(int item) { return "at " + MainWindowItemCentre(item).text() + "; xdotool click 1\n"; }

// Waits for the desktop's chooser named REGEX ($chooser), with no chooser
// of Kesmara's own up beside it.
std::string desktopChooser(const std::string& regex) {
  return "wait_window '" + regex + "'\nchooser=$other\n"
         "[ -z \"$(xdotool search --onlyvisible --name '^Kesmara: ' | grep -vx $chooser)\" ] || "
         "give_up 'a chooser of Kesmara came up'\n";
}

const char kEscape[] = "xdotool windowactivate --sync $chooser key Escape\nclosed $chooser\n";

// Chooses the first row of the desktop's open chooser: the list fills once
// the folder is read, so Down (which selects the first row) and Return are
// tried until the chooser goes; the picture of it is kept in $dir/PICTURE.
std::string chooseFirstRow(const std::string& picture) {
  return "for i in $(seq 20); do\n"
         "  xdotool windowactivate --sync $chooser key Down; sleep 0.5\n"
         "  shot $chooser \"$dir/" + picture + "\"\n"
         "  xdotool key Return; sleep 0.5\n"
         "  xwininfo -id $chooser 2>/dev/null | grep -q IsViewable || break\n"
         "done\n"
         "closed $chooser\nwait_alone\n";
}

// Keeps a picture of the chooser in $dir/PICTURE once it has stopped
// changing (the folder read and drawn).
std::string settledShot(const std::string& picture) {
  return "shot $chooser \"$dir/" + picture + "\"\n"
         "for i in $(seq 100); do\n"
         "  shot $chooser \"$dir/again.png\"\n"
         "  [ \"$(compare -metric AE \"$dir/" + picture + "\" \"$dir/again.png\" null: 2>&1)\" = 0 ] && break\n"
         "  mv \"$dir/again.png\" \"$dir/" + picture + "\"; sleep 0.2\n"
         "done\n";
}

// Escape cancels the load once: the chooser goes, and the next click on the
// dialog brings up the desktop's save chooser, with no chooser of Kesmara's
// own up; Escape there cancels the save once as well. The next load lists
// SUNSET.Q1Q (notes.txt hidden), its only row: Down, Return choose it.
TEST_F(DesktopPortal, EscapeCancelsOnceAndCapitalisedPresetsAreListed) {
  const std::string& dir = folder_.path();
  std::ofstream(dir + "/presets/notes.txt") << "not a preset\n";
  std::string actions =
      click(kPresetLabel) + click(kLoad) + desktopChooser("^Open a settings file$") + kEscape + click(kSave) +
      desktopChooser("^Kesmara: Save Settings File$") + kEscape + click(kLoad) +
      desktopChooser("^Open a settings file$") + chooseFirstRow("listed.png") + click(kOk);
  ASSERT_TRUE(RunBusSession(*server_, dir, realPortalSetup(),
                            ShellQuote(KESMARA_PROGRAM) + " render --size 32x32 --dialog --record \"$dir/r.txt\" -o " +
                                ShellQuote(dir + "/out.png") + " 2>\"$dir/err\"",
                            actions));
  std::ifstream recorded(dir + "/r.txt");
  std::string all((std::istreambuf_iterator<char>(recorded)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("0014 integer 90"), std::string::npos) << "SUNSET.Q1Q was chosen and loaded:\n" << all;
  std::ifstream said(dir + "/err");
  std::string err((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
  EXPECT_EQ(err.find("using Kesmara's own"), std::string::npos) << err;
  KeepTestPicture(dir + "/listed.png", "portal-gtk-listed.png");
}

// The folder a question ended in is where the next run's questions start:
// a preset loaded in one run (the back end's working folder then is
// $dir/presets), the next run's save, with the back end working in
// $dir/elsewhere, opens in $dir/presets, and its Save puts the file there.
// (This portal passes no starting folder on to an open question, which
// starts where the back end works.)
TEST_F(DesktopPortal, TheNextRunsSaveStartsInTheFolderTheLastQuestionEndedIn) {
  const std::string& dir = folder_.path();
  std::filesystem::create_directory(dir + "/elsewhere");
  std::string command = ShellQuote(KESMARA_PROGRAM) + " render --size 32x32 --dialog -o " +
                        ShellQuote(dir + "/out.png") + " 2>>\"$dir/err\"";
  ASSERT_TRUE(RunBusSession(*server_, dir, realPortalSetup(), command,
                            click(kLoad) + desktopChooser("^Open a settings file$") + chooseFirstRow("listed.png") +
                                click(kOk)));
  ASSERT_TRUE(RunBusSession(*server_, dir, realPortalSetup("elsewhere"), command,
                            click(kSave) + desktopChooser("^Kesmara: Save Settings File$") +
                                settledShot("save.png") + "xdotool windowactivate --sync $chooser key Return\n"
                                "closed $chooser\nwait_alone\n" + click(kOk)));
  EXPECT_TRUE(std::filesystem::exists(dir + "/presets/Kesmara settings.q1q")) << FileText(dir + "/err");
  EXPECT_TRUE(FolderEntries(dir + "/elsewhere").empty());
  EXPECT_EQ(FileText(dir + "/err").find("using Kesmara's own"), std::string::npos) << FileText(dir + "/err");
  KeepTestPicture(dir + "/save.png", "portal-gtk-save-remembered.png");
}

// A portal the session (or a user) started, on a bus that has no
// activation file for it, owns its name: the save goes to it, not to the
// chooser of Kesmara's own, and its Save puts the file where it is.
TEST_F(DesktopPortal, APortalRunningWithoutAnActivationFileIsAsked) {
  const std::string& dir = folder_.path();
  ASSERT_TRUE(WriteBusConfig(dir + "/bus.conf", ""));
  ASSERT_TRUE(RunBusSession(*server_, dir, realPortalSetup(),
                            ShellQuote(KESMARA_PROGRAM) + " render --size 32x32 --dialog -o " +
                                ShellQuote(dir + "/out.png") + " 2>\"$dir/err\"",
                            click(kSave) + desktopChooser("^Kesmara: Save Settings File$") +
                                settledShot("save.png") + "xdotool windowactivate --sync $chooser key Return\n"
                                "closed $chooser\nwait_alone\n" + click(kOk),
                            dir + "/bus.conf"));
  EXPECT_EQ(FileText(dir + "/err").find("using Kesmara's own"), std::string::npos) << FileText(dir + "/err");
  EXPECT_TRUE(std::filesystem::exists(dir + "/presets/Kesmara settings.q1q")) << FileText(dir + "/err");
  KeepTestPicture(dir + "/save.png", "portal-gtk-save-without-activation-file.png");
}

}  // namespace

// A portal that nobody runs yet is started by the bus from its activation
// file before the question goes to it. The portal here is the fake one
// (tests/tools/fake_file_portal.py), started from an activation file of the
// test's own: the real portal started by a bus would run outside the
// session's environment (without its GTK back end's settings).
namespace {

class PortalStart : public ToolboxTest {};

TEST_F(PortalStart, APortalNobodyRunsIsStartedByTheBusAndAsked) {
  if (std::string missing = DesktopSessionToolsMissing(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed (tools/install-deps --tests installs it)";
  auto python = FindPython("dbus gi");
  if (!python) GTEST_SKIP() << "no python3 imports dbus and gi (tools/install-deps installs python3-dbus, python3-gi)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScratchFolder folder;
  const std::string& dir = folder.path();
  std::filesystem::create_directory(dir + "/services");
  std::ofstream(dir + "/services/org.freedesktop.portal.Desktop.service")
      << "[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=" << ShellQuote(*python) << " "
      << ShellQuote(KESMARA_SOURCE_DIR "/tests/tools/fake_file_portal.py") << " " << ShellQuote(dir + "/log") << " "
      << ShellQuote(dir + "/answers") << "\n";
  std::ofstream(dir + "/answers") << dir << "/saved.q1q\n";
  ASSERT_TRUE(WriteBusConfig(dir + "/bus.conf", dir + "/services"));
  WindowSpot save = MainWindowItemCentre(kSave), ok = MainWindowItemCentre(kOk);
  ASSERT_TRUE(RunBusSession(server, dir, "",
                            ShellQuote(KESMARA_PROGRAM) + " render --size 32x32 --dialog -o \"$dir/out.png\" "
                                                          "2>\"$dir/err\"",
                            "at " + save.text() + "; xdotool click 1\nwait_for \"$dir/log.1\"\n"
                            "touch \"$dir/answers.go\"\nwait_for \"$dir/log.1.done\"\n"
                            "at " + ok.text() + "; xdotool click 1\n",
                            dir + "/bus.conf"));
  std::ifstream log(dir + "/log");
  std::string line;
  ASSERT_TRUE(std::getline(log, line)) << FileText(dir + "/err");
  EXPECT_EQ(nlohmann::json::parse(line)["method"], "SaveFile");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/saved.q1q")) << "the portal's answer was saved";
  EXPECT_EQ(FileText(dir + "/err").find("using Kesmara's own"), std::string::npos) << FileText(dir + "/err");
}

}  // namespace
