// On-screen sessions of the program on a private desktop: an X server
// (XvfbServer.h) with a window manager (openbox), and the real `kesmara`
// driven from outside by a shell script of xdotool and xprop actions.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "tests/support/XvfbServer.h"

// Starts an X client (argv[0] found on PATH) on the display, its error
// output into errorFd (-1: none); it ends with the test process. Its pid.
pid_t StartOnDisplay(const std::string& display, const std::vector<std::string>& argv, int errorFd);

// openbox on a display, waited for until it maps windows, stopped with the
// object. openbox claims the screen (_NET_SUPPORTING_WM_CHECK on the root
// window) before it reads its configuration and theme, and a window that
// asks to be mapped in that time is never mapped: on a first start (cold
// caches) that is seconds. So it counts as started once it has mapped a
// small probe window (xmessage). One that ends before (a busy machine) is
// started again, twice at most.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool running() const { return running_; }
  // What openbox said on its error output when it did not start.
  const std::string& messages() const { return messages_; }

 private:
  bool start(const std::string& display);

  pid_t pid_ = -1;
  bool running_ = false;
  std::string messages_;
};

struct DesktopRun {
  int status;          // the program's exit code; 90 when an action gave up
  std::string script;  // the session's shell script
  std::string log;     // what the session printed (a give-up's reason)
};

// Starts kesmara with the arguments on the display, waits for its main
// window ($wid in the actions), runs the shell actions and waits for the
// program to end (120 s at most). The program's process is $pid. The
// actions wait on what the screen shows, never on fixed pauses (a sanitizer
// build on a busy machine is many times slower); give_up MESSAGE ends the
// session with status 90. Helpers the actions may call:
//   preview FILE        the preview's pixels now (440 x 440 at 16, 16), PPM
//   settled FILE        waits until the preview shows a drawn picture (more
//                       than 20 colours) and stops changing; keeps it in FILE
//   changed_from FILE   waits until the preview differs from FILE in more
//                       than 2000 pixels
//   window_named REGEX  waits for a visible window of that title; its id
//   gone ID             waits until the window ID is no longer mapped
// Each wait gives up after 120 s.
DesktopRun RunDesktopSession(const std::string& display, const std::string& dir, const std::string& arguments,
                             const std::string& actions);

// The shell functions of both kinds of session: give_up MESSAGE says why
// the session gave up and what the display shows (whether it answers, its
// windows, and where kesmara waits when it still runs), ends kesmara and
// exits 90; window_named and gone as above.
const char* SessionWindowFunctions();

// The main window's items the on-screen tests click, drag from and look at.
constexpr int kOk = 1, kPreview = 18, kSave = 26, kLoad = 35, kPsdButton = 71, kPresetName = 76, kMemoryWell = 119,
              kPresetLabel = 146, kWebPage = 150;

// The centre of each item in the main window's content ("xparams" at the
// nib's size), as the nib places it; empty when the nib cannot be read.
struct ItemSpot {
  int x, y;
};
std::map<int, ItemSpot> MainWindowItemCentres(std::initializer_list<int> items);

// Copies a picture a test took into $KESMARA_TEST_SAVE_DIR as NAME, when
// that is set, for a person to look at.
void KeepTestPicture(const std::string& file, const std::string& name);
