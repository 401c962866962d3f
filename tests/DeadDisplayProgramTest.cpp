// A display named in the environment that cannot be used: no server answers
// at that number, or the SDL2 library cannot be loaded. The dialog says why
// on standard error and runs as without a display: it ends at once, as
// after OK, and the render is written, rather than wait for a user who
// sees no window.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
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

}  // namespace
