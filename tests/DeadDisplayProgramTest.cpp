// A display named in the environment that cannot be used: no server answers
// at that number, or the SDL2 library cannot be loaded. The dialog says why
// on standard error and runs as without a display (it ends at once, as
// after OK, and the render is written), where it used to wait for a user
// who could see no window.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"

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
    std::string what, environment, reason;
  };
  // The display libraries keep a few blocks for the life of the process,
  // which the sanitizer build's leak check would count (as on a screen).
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asanOptions = std::string(asan ? asan : "") + ":detect_leaks=0:verify_asan_link_order=0";
  std::string display = deadDisplay();
  const Case cases[] = {
      {"no server at the display", "", "the desktop's display cannot be opened (DISPLAY=" + display + ")"},
      {"no SDL2 library",
       "LD_PRELOAD=" + ShellQuote(KESMARA_HIDE_LIBRARIES) + " KESMARA_HIDDEN_LIBRARIES=libSDL2-2.0.so.0",
       "the SDL2 library cannot be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    // A bound against the old fault, a dialog nobody sees: it waited forever.
    std::string command = "env -u WAYLAND_DISPLAY DISPLAY=" + display + " ASAN_OPTIONS=" + ShellQuote(asanOptions) +
                          " KESMARA_PREFS_DIR=" + ShellQuote(folder.pathOf("prefs")) + " " + c.environment +
                          " timeout -k 5 120 " + ShellQuote(KESMARA_PROGRAM) + " render --size 32x32 --dialog -o " +
                          ShellQuote(folder.pathOf("out.png")) + " >" + ShellQuote(folder.pathOf("messages.txt")) +
                          " 2>&1";
    int status = std::system(command.c_str());
    std::string messages = folder.read("messages.txt");
    ASSERT_TRUE(WIFEXITED(status)) << messages;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "ended as after OK (124: it waited for a dialog nobody sees)\n" << messages;
    EXPECT_NE(messages.find("Kesmara: no display for the dialog: " + c.reason), std::string::npos) << messages;
    EXPECT_TRUE(folder.exists("out.png")) << messages;
  }
}

}  // namespace
