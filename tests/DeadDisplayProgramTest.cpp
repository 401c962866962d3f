// A display named in the environment that cannot be used: no server answers
// at that number, or the SDL2 library cannot be loaded. The dialog says why
// on standard error and runs as without a display: it ends at once, as
// after OK, and the render is written, rather than wait for a user who
// sees no window. And a display that stops answering (SIGTERM then ends the
// run) or dies under the dialog: the run ends as Cancel ends it, writing
// the memory-dot map.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/StateFileNames.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/XvfbServer.h"

namespace {

// Whether a server listens at the X display number, on its socket file or
// its abstract socket (both named /tmp/.X11-unix/X<n>).
bool displayListening(int number) {
  std::ifstream sockets("/proc/net/unix");
  std::string line, name = "/tmp/.X11-unix/X" + std::to_string(number);
  while (std::getline(sockets, line))
    if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) return true;
  return false;
}

// A display number no server listens at, far above those the tests' own
// servers take.
std::string deadDisplay() {
  int number = 40000 + int(getpid() % 10000);
  while (displayListening(number)) ++number;
  return ":" + std::to_string(number);
}

TEST(DeadDisplay, TheDialogSaysWhyAndEndsAsWithoutADisplay) {
  struct Case {
    std::string what;
    std::vector<std::string> settings;
    std::string reason;
  };
  std::string display = deadDisplay();
  const Case cases[] = {
      {"no server at the display", {}, "the desktop's display cannot be opened (DISPLAY=" + display + ")"},
      {"no SDL2 library",
       {"LD_PRELOAD=" + std::string(KESMARA_HIDE_LIBRARIES), "KESMARA_HIDDEN_LIBRARIES=libSDL2-2.0.so.0"},
       "the SDL2 library cannot be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    // The display libraries keep a few blocks for the life of the process,
    // which the sanitizer build's leak check would count (as on a screen).
    std::vector<std::string> settings = {"DISPLAY=" + display, "WAYLAND_DISPLAY=",
                                         "ASAN_OPTIONS=" + AsanOptionsWith("detect_leaks=0:verify_asan_link_order=0"),
                                         "KESMARA_PREFS_DIR=" + folder.pathOf("prefs")};
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    pid_t pid = StartKesmara({"render", "--size", "32x32", "--dialog", "-o", folder.pathOf("out.png")}, settings,
                             folder.pathOf("messages.txt"));
    ASSERT_GT(pid, 0);
    // A bound against the fault this guards: a dialog nobody sees waits for ever.
    int status = WaitForKesmara(pid, 120);
    std::string messages = folder.read("messages.txt");
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "it waited for a dialog nobody sees\n" << messages;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "ended as after OK\n" << messages;
    EXPECT_NE(messages.find("Kesmara: no display for the dialog: " + c.reason), std::string::npos) << messages;
    EXPECT_TRUE(folder.exists("out.png")) << messages;
  }
}

// A memory-dot map as a run other than this program's would leave it: a
// version word the program never writes (99, it writes 40) and dot 2 kept.
// Written again, the map says version 40 and keeps dot 2.
std::string mapWithDotTwoKept(int32_t version) {
  std::string bytes;
  auto word = [&bytes](int32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char((uint32_t(value) >> shift) & 0xFF);
  };
  word(version);
  for (int dot = 0; dot < 25; ++dot) word(dot == 2 ? 1 : 0);
  return bytes;
}

// The display stops answering (SIGSTOP) and SIGTERM comes, or the display
// dies (SIGKILL): the program ends within the bound as a cancelled run,
// with the map written, and ends once (no second exit through the X
// library, no sanitizer report).
TEST(DeadDisplay, ADisplayThatStopsOrDiesEndsTheRunAsCancelWithTheMapWritten) {
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing)) GTEST_SKIP() << missing << " is not installed (tools/install-deps installs it)";
  struct Case {
    const char* what;
    int displaySignal;
    bool terminate;
  };
  const Case cases[] = {{"a stopped display, then SIGTERM", SIGSTOP, true}, {"a killed display", SIGKILL, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    std::filesystem::create_directory(folder.pathOf("prefs"));
    folder.write("prefs/" + std::string(kMemoryDotMapFileName), mapWithDotTwoKept(99));
    XvfbServer server;
    ASSERT_FALSE(server.display().empty()) << "no Xvfb could start";
    std::vector<std::string> settings = {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=",
                                         "ASAN_OPTIONS=" + AsanOptionsWith("detect_leaks=0:verify_asan_link_order=0"),
                                         "KESMARA_PREFS_DIR=" + folder.pathOf("prefs")};
    pid_t pid = StartKesmara({"render", "--size", "32x32", "--dialog", "-o", folder.pathOf("out.png")}, settings,
                             folder.pathOf("messages.txt"));
    ASSERT_GT(pid, 0);
    bool shown = WindowShowsWithin(server.display(), "^Kesmara$", 60);
    if (!shown) KillKesmara(pid);
    ASSERT_TRUE(shown) << "the dialog never came on the screen\n" << folder.read("messages.txt");
    ASSERT_TRUE(server.signal(c.displaySignal));
    if (c.terminate) ::kill(pid, SIGTERM);
    // A generous bound against the fault this guards: the program waiting
    // for ever on a display that does not answer.
    int status = WaitForKesmara(pid, 20);
    std::string messages = folder.read("messages.txt");
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "still running 20 s later, or killed\n" << messages;
    EXPECT_EQ(WEXITSTATUS(status), 1) << "ended as Cancel\n" << messages;
    EXPECT_NE(messages.find("the connection to the display was lost"), std::string::npos) << messages;
    EXPECT_EQ(folder.read("prefs/" + std::string(kMemoryDotMapFileName)), mapWithDotTwoKept(40))
        << "the map was not written\n" << messages;
    for (const char* fault : {"XIO:", "AddressSanitizer", "runtime error"})
      EXPECT_EQ(messages.find(fault), std::string::npos) << messages;
    EXPECT_FALSE(folder.exists("out.png")) << messages;
  }
}

}  // namespace
