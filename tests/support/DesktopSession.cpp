/*
 * Runs openbox and the real program on an X display and learns their state by polling with xprop,
 * xdotool and xwininfo. WindowManager starts openbox through StartOnDisplay and reports it running
 * only after a probe window was mapped. RunDesktopSession then writes one bash script from the
 * shell helpers and the caller's actions, runs it to its end and returns its status and log.
 * MainWindowItemCentres needs no session: it builds the window from the nib inside the test
 * process to work out where items lie.
 */
#include "tests/support/DesktopSession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/cf/CFBundle.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/Python.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

// One start attempt has this long for both the claim and the probe; with three attempts the
// constructor can take about 90 s.
constexpr auto kWindowManagerTimeout = std::chrono::seconds(30);
constexpr char kProbeName[] = "openbox-probe";

bool claimsTheScreen(const std::string& display) {
  // xprop prints "window id" only when the root window carries the property; when it is absent it
  // prints a "not found" text instead, so the output has to be searched.
  auto answer = RunCommand("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null");
  return answer && answer->find("window id") != std::string::npos;
}

// Whether a probe window is there; with mapped, only one openbox has mapped.
bool probeWindowIsThere(const std::string& display, bool mapped) {
  // xdotool search exits non-zero when nothing matches, which leaves RunCommand's result without a
  // value. The ^ and $ keep longer titles that merely contain the probe's name from matching.
  return RunCommand("DISPLAY=" + display + " xdotool search" + (mapped ? " --onlyvisible" : "") + " --name '^" +
                    kProbeName + "$' >/dev/null 2>&1")
      .has_value();
}

// Asks for a probe window every 2 s until openbox has mapped one or the
// deadline passed; an earlier probe stays, as a busy openbox may still come
// to it. The probes are gone when it returns.
bool mapsAProbeWindow(const std::string& display, std::chrono::steady_clock::time_point deadline) {
  std::vector<pid_t> probes;
  bool mapped = false;
  auto nextProbe = std::chrono::steady_clock::now();
  while (!mapped && std::chrono::steady_clock::now() < deadline) {
    if (std::chrono::steady_clock::now() >= nextProbe) {
      pid_t probe = StartOnDisplay(display, {"xmessage", "-name", kProbeName, "-geometry", "+0+0", "probe"}, -1);
      if (probe > 0) probes.push_back(probe);
      nextProbe += std::chrono::seconds(2);
    }
    mapped = probeWindowIsThere(display, true);
    if (!mapped) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The probes are children of this process, so each is waited for after its signal; otherwise
  // they would stay as zombies.
  for (pid_t probe : probes) {
    kill(probe, SIGTERM);
    waitpid(probe, nullptr, 0);
  }
  // Their windows go with their connections; openbox then lets them go.
  for (int tries = 0; tries < 100 && probeWindowIsThere(display, false); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return mapped;
}

// The shell functions the actions may call (DesktopSession.h).
const char kHelpers[] = R"sh(preview() { import -window "$wid" -crop 440x440+16+16 +repage "ppm:$1"; }
settled() {
  local until=$(( $(date +%s) + 120 )) next="$1.next"
  preview "$1"
  while [ "$(date +%s)" -lt $until ]; do
    sleep 0.5; preview "$next"
    if cmp -s "$1" "$next" && [ "$(convert "$1" -format %k info:)" -gt 20 ]; then return 0; fi
    mv "$next" "$1"
  done
  give_up 'the preview did not settle in 120 s'
}
changed_from() {
  local until=$(( $(date +%s) + 120 )) now="$1.now"
  while [ "$(date +%s)" -lt $until ]; do
    preview "$now"
    differing=$(compare -metric AE -fuzz 5% "$1" "$now" null: 2>&1)
    awk -v n="$differing" 'BEGIN { exit !(n + 0 > 2000) }' && return 0
    sleep 0.5
  done
  give_up 'the preview did not change in 120 s'
}
)sh";

}  // namespace

// Forks and executes argv with DISPLAY set in the child alone. A failed fork returns -1, so
// callers test for a pid above 0. The pointers in args lead into the strings of arguments, a copy
// made because execvp wants writable char pointers; that vector must not change once args is
// filled.
pid_t StartOnDisplay(const std::string& display, const std::vector<std::string>& argv, int errorFd) {
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);
  // O_CLOEXEC closes this descriptor in the child at exec, while the duplicate that dup2 puts on
  // standard error does not inherit the flag and stays open.
  int error = errorFd >= 0 ? errorFd : open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = fork();
  if (pid == 0) {
    // The signal setting survives execvp, so the client is told to end even when the test process
    // dies without running destructors.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (error >= 0) dup2(error, STDERR_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    execvp(args[0], args.data());
    // _exit leaves out the exit handlers and stream flushing copied from the test process; 127 is
    // the shell's status for a command that was not found.
    _exit(127);
  }
  if (errorFd < 0 && error >= 0) close(error);
  return pid;
}

WindowManager::WindowManager(const std::string& display) {
  // Stops at the first attempt that works. An empty display makes no attempt and leaves running_
  // false.
  for (int attempt = 0; attempt < 3 && !display.empty() && !running_; ++attempt) running_ = start(display);
}

bool WindowManager::start(const std::string& display) {
  char log[] = "/tmp/kesmara-openbox-XXXXXX";
  int fd = mkstemp(log);
  if (fd < 0) return false;
  pid_ = StartOnDisplay(display, {"openbox", "--sm-disable"}, fd);
  close(fd);
  bool claimed = false;
  auto deadline = std::chrono::steady_clock::now() + kWindowManagerTimeout;
  while (pid_ > 0 && !claimed && std::chrono::steady_clock::now() < deadline) {
    // WNOHANG makes this a poll. Once it returns the pid, the process is reaped and its number may
    // be used again, so pid_ becomes -1 to keep the kill below and the destructor away from it.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    claimed = claimsTheScreen(display);
    if (!claimed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The probe gets what is left of the same deadline: a claim after 12 s leaves 18 s for mapping a
  // window.
  bool mapping = claimed && mapsAProbeWindow(display, deadline);
  if (!mapping && pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Read after a failed openbox has been reaped, so its last output is included. messages_ is
  // appended to, and so holds the output of each attempt.
  std::stringstream said;
  said << std::ifstream(log).rdbuf();
  messages_ += said.str();
  if (claimed && !mapping) messages_ += "openbox mapped no probe window (xmessage) in " +
                                        std::to_string(kWindowManagerTimeout.count()) + " s\n";
  unlink(log);
  return mapping;
}

WindowManager::~WindowManager() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

// give_up exits only the shell it runs in. Called inside $(...), as window_named usually is to
// catch the id, it ends just that subshell, so the caller has to add "|| exit 90" to end the
// session.
const char* SessionWindowFunctions() {
  return R"sh(give_up() {
  echo "$1" >&2
  # Whether the display still answers, and its socket is still there.
  xwininfo -root >/dev/null 2>&1 && echo "the display $DISPLAY answers" >&2 ||
    echo "the display $DISPLAY does not answer; its socket: $(ls -l /tmp/.X11-unix/X${DISPLAY#:} 2>&1)" >&2
  if [ -n "$pid" ]; then
    if kill -0 $pid 2>/dev/null; then
      echo "kesmara ($pid) still runs; the windows on the display:" >&2
      xwininfo -root -tree 2>/dev/null | grep -E '^ +0x' | head -n 20 >&2
      if command -v gdb >/dev/null; then
        timeout 30 gdb -p $pid -batch -ex 'thread apply all bt 20' 2>/dev/null | grep -E '^(#|Thread)' >&2
      fi
      kill -KILL $pid
    else
      echo "kesmara ($pid) has ended" >&2
    fi
  fi
  exit 90
}
window_named() {
  local until=$(( $(date +%s) + 120 )) found
  while [ "$(date +%s)" -lt $until ]; do
    # A search fails when a window goes while it looks: it is asked again.
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  give_up "no window titled $1 opened"
}
gone() {
  local until=$(( $(date +%s) + 120 ))
  while [ "$(date +%s)" -lt $until ]; do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.2
  done
  give_up "the window $1 stayed up"
}
)sh";
}

DesktopRun RunDesktopSession(const std::string& display, const std::string& dir, const std::string& arguments,
                             const std::string& actions) {
  DesktopRun run{};
  // The program starts in the background so that $pid is known before any helper can need it. The
  // folder is quoted, but arguments and actions go in as shell text, so callers quote what needs
  // it. The 120 s watchdog starts only after the actions are done. If it fires, wait reports 128 +
  // 9 = 137 for the killed program.
  run.script =
      "export DISPLAY=" + display + "\n" + "dir=" + ShellQuote(dir) + "\n" +
      // The display libraries keep a few blocks for the life of a process
      // (SDL2's D-Bus connection), which a sanitizer build's leak check at
      // the program's end would count.
      "ASAN_OPTIONS=detect_leaks=0 KESMARA_PREFS_DIR=" + ShellQuote(dir + "/prefs") + " " +
      ShellQuote(KESMARA_PROGRAM) + " " + arguments + " & pid=$!\n" + SessionWindowFunctions() + kHelpers +
      "wid=$(window_named '^Kesmara$') || exit 90\n" + actions +
      "( sleep 120; kill -KILL $pid ) >/dev/null 2>&1 & watchdog=$!\n"
      "wait $pid; status=$?\n"
      "kill $watchdog 2>/dev/null\n"
      "exit $status\n";
  std::ofstream(dir + "/session.sh") << run.script;
  int status = std::system(("bash " + ShellQuote(dir + "/session.sh") + " >" + ShellQuote(dir + "/session.log") +
                            " 2>&1").c_str());
  // std::system returns a wait status, not an exit code; -1 stands for a bash that did not exit
  // normally.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream log;
  log << std::ifstream(dir + "/session.log").rdbuf();
  run.log = log.str();
  return run;
}

std::map<int, ItemSpot> MainWindowItemCentres(std::initializer_list<int> items) {
  // Set before the bundle is asked for, and left set in the test process afterwards.
  setenv("KESMARA_BUNDLE_DIR", BundleFolderOfModule(KESMARA_PLUGIN_MODULE).c_str(), 1);
  IBNibRef nib = nullptr;
  WindowRef window = nullptr;
  std::map<int, ItemSpot> centres;
  if (CreateNibReferenceWithCFBundle(CFBundleGetMainPluginBundle(), CFSTR("kesma"), &nib) != noErr) return centres;
  CreateWindowFromNib(nib, CFSTR("xparams"), &window);
  DisposeNibReference(nib);
  for (int item : items) {
    HIRect frame{};
    HIViewGetFrame(Item(window, item), &frame);
    // The frame is in the superview's coordinates: one of 50 x 28 at (10, 20) has its centre at
    // (35, 34). Converting from the superview to a null view then gives window coordinates, which
    // matters for items nested in other views.
    HIPoint centre{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    HIViewConvertPoint(&centre, HIViewGetSuperview(Item(window, item)), nullptr);
    centres[item] = ItemSpot{int(centre.x), int(centre.y)};
  }
  DisposeWindow(window);
  return centres;
}

void KeepTestPicture(const std::string& file, const std::string& name) {
  const char* keep = std::getenv("KESMARA_TEST_SAVE_DIR");
  if (!keep || !*keep) return;
  // Taking an error_code keeps copy_file from throwing, so a picture that cannot be kept does not
  // fail the test.
  std::error_code error;
  std::filesystem::copy_file(file, std::string(keep) + "/" + name, std::filesystem::copy_options::overwrite_existing,
                             error);
}
