// Quit signals at any moment of a run of the program: SIGTERM (a logout),
// SIGINT (Ctrl-C) and SIGHUP (a closed terminal, a dropped remote session)
// end the run as Cancel ends it, writing the memory-dot map: as soon as the
// program can take them (before the dialog shows: the dialog then ends at
// once), with the dialog up, while a question of the dialog is up, in the
// final render, and while the display accepts the connection and never
// answers it (a stopped X server).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/BusSession.h"
#include "tests/support/DialogOnDisplay.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolboxTestSupport.h"
#include "tests/support/XvfbServer.h"

namespace {

// The dialog's colour swatch: it asks for a colour in a window of its own.
constexpr int kColourSwatch = 7;

// Whether the process has a handler of its own for the signal.
bool catches(pid_t pid, int number) {
  std::string caught = ProcessStatusField(pid, "SigCgt");
  return !caught.empty() && (std::stoull(caught, nullptr, 16) >> (number - 1)) & 1;
}

// Whether the process has a socket open (the program opens none before its
// connection to the display).
bool holdsASocket(pid_t pid) {
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
    if (std::filesystem::read_symlink(fd.path(), error).string().rfind("socket:", 0) == 0) return true;
  return false;
}

// The moments a quit signal comes at.
enum class Moment {
  atTheStart,      // as soon as the program takes the signal: before the dialog
  dialogUp,        // the dialog's window on the screen
  questionUp,      // the colour question of the dialog up over it
  inTheRender,     // the final render of a run without the dialog under way
};

struct SignalCase {
  const char* what;
  int signal;
  Moment moment;
};

// The dialog's colour question: a move beside the swatch first, as the
// screen back end takes a press where it saw the last move in its window.
std::string askForAColour() {
  WindowSpot swatch = MainWindowItemCentre(kColourSwatch);
  return "xdotool mousemove --window $wid " + std::to_string(swatch.x + 1) + " " + std::to_string(swatch.y + 1) +
         "\nxdotool mousemove --window $wid " + swatch.text() +
         "\nxdotool click 1\n"
         "for i in $(seq 600); do\n"
         "  xdotool search --onlyvisible --name '^Colors$' >/dev/null 2>&1 && exit 0; sleep 0.1\n"
         "done\n"
         "exit 1\n";
}

// Waits until the run reaches the moment; false when it never does.
bool reach(Moment moment, pid_t pid, int signal, const std::string& display) {
  switch (moment) {
    case Moment::atTheStart: return WaitUntil([&] { return catches(pid, signal); }, 20);
    case Moment::dialogUp: return RunCommand(WaitForTheDialogLines(display) + " >/dev/null").has_value();
    case Moment::questionUp:
      return RunCommand(WaitForTheDialogLines(display) + askForAColour() + " >/dev/null").has_value();
    case Moment::inTheRender:
      // The shading threads start with the render's first row.
      return WaitUntil([&] { return std::atoi(ProcessStatusField(pid, "Threads").c_str()) > 1; }, 20);
  }
  return false;
}

class QuitSignals : public ToolboxTest {};

TEST_F(QuitSignals, AQuitSignalAtAnyMomentEndsTheRunAsCancelWithTheMapWritten) {
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing)) GTEST_SKIP() << missing << " is not installed (tools/install-deps installs it)";
  const SignalCase cases[] = {
      // The signal before any window: it was taken for Cancel only in the
      // render, after a dialog that came up anyway and waited.
      {"SIGTERM at the start", SIGTERM, Moment::atTheStart},
      {"SIGINT at the start", SIGINT, Moment::atTheStart},
      {"SIGHUP at the start", SIGHUP, Moment::atTheStart},
      // SIGHUP as SIGTERM wherever it comes, never the default end.
      {"SIGHUP with the dialog up", SIGHUP, Moment::dialogUp},
      {"SIGTERM with the colour question up", SIGTERM, Moment::questionUp},
      {"SIGHUP with the colour question up", SIGHUP, Moment::questionUp},
      {"SIGHUP in the final render", SIGHUP, Moment::inTheRender},
  };
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "no Xvfb could start";
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    std::vector<std::string> settings = DialogRunSettings(server.display(), folder);
    settings.push_back("KESMARA_THREADS=2");
    // The final render is large enough to be under way for seconds.
    std::vector<std::string> arguments =
        c.moment == Moment::inTheRender
            ? std::vector<std::string>{"render", "--size", "2000x2000", "-o", folder.pathOf("out.png")}
            : std::vector<std::string>{"render", "--size", "32x32", "--dialog", "-o", folder.pathOf("out.png")};
    pid_t pid = StartKesmara(arguments, settings, folder.pathOf("messages.txt"));
    ASSERT_GT(pid, 0);
    bool reached = reach(c.moment, pid, c.signal, server.display());
    if (!reached) KillKesmara(pid);
    ASSERT_TRUE(reached) << "the run never came to the moment\n" << folder.read("messages.txt");
    ::kill(pid, c.signal);
    ExpectTheRunEndsAsCancelWithTheMapWritten(pid, folder);
  }
}

// A display that accepts connections and never answers them (its server
// stopped before the run): the quit ends the wait for the display's answer,
// and the run ends as Cancel ends it, saying why there was no dialog.
TEST(QuitSignalsStoppedDisplay, AQuitEndsTheWaitForADisplayThatNeverAnswers) {
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing)) GTEST_SKIP() << missing << " is not installed (tools/install-deps installs it)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "no Xvfb could start";
  ASSERT_TRUE(server.signal(SIGSTOP));
  ScratchFolder folder;
  pid_t pid = StartKesmara({"render", "--size", "32x32", "--dialog", "-o", folder.pathOf("out.png")},
                           DialogRunSettings(server.display(), folder), folder.pathOf("messages.txt"));
  ASSERT_GT(pid, 0);
  bool connected = WaitUntil([&] { return holdsASocket(pid); }, 20);
  if (!connected) KillKesmara(pid);
  ASSERT_TRUE(connected) << "the program never connected to the display\n" << folder.read("messages.txt");
  ::kill(pid, SIGTERM);
  std::string messages = ExpectTheRunEndsAsCancelWithTheMapWritten(pid, folder);
  EXPECT_NE(messages.find("the quit came before the desktop's display answered"), std::string::npos) << messages;
}

}  // namespace
