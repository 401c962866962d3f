#include "tests/support/XvfbServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/Python.h"

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);
// Where a test process starts looking for a free display number (spread by
// its process id, so that tests running side by side seldom try the same
// ones), and how many numbers it tries.
constexpr int kFirstDisplay = 100, kDisplaySpread = 800, kDisplayTries = 64;

bool onPath(const char* program) { return RunCommand(std::string("command -v ") + program + " >/dev/null").has_value(); }

// Reads the display number the server writes once it accepts connections;
// empty when it closes the pipe or stays silent past the deadline.
std::string readDisplayNumber(int fd) {
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline && number.size() < 16) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1) return {};
    if (c == '\n') return number;
    if (c < '0' || c > '9') return {};
    number += c;
  }
  return {};
}

}  // namespace

bool XvfbServer::ToolsPresent(std::string* missing) {
  for (const char* program : {"Xvfb", "xdotool"})
    if (!onPath(program)) return (*missing = program), false;
  return true;
}

// Each server is named its display number. A server given a number that is
// taken gives up without touching the running one's socket; one left to
// pick a number itself (-displayfd alone) tries them from 0 and replaces or
// removes the socket files of the servers it passes, so that a client of
// another test could reach the wrong display. -displayfd still says when the
// server accepts clients. -noreset keeps the server as it is when its last
// client leaves: a reset then (after each short xdotool call, before the
// program's first window) refuses a client that connects meanwhile.
XvfbServer::XvfbServer(const char* screen) {
  int first = kFirstDisplay + int(getpid() % kDisplaySpread);
  for (int n = 0; n < kDisplayTries && display_.empty(); ++n) start(first + n, screen);
}

void XvfbServer::start(int number, const char* screen) {
  int fds[2];
  if (pipe(fds) != 0) return;
  std::string name = ":" + std::to_string(number);
  pid_ = fork();
  if (pid_ == 0) {
    // The server ends with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen, "-noreset", "-nolisten",
           "tcp", nullptr);
    _exit(127);
  }
  close(fds[1]);
  bool accepting = pid_ > 0 && readDisplayNumber(fds[0]) == std::to_string(number);
  close(fds[0]);
  if (accepting) {
    display_ = name;
  } else if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

bool XvfbServer::signal(int number) { return pid_ > 0 && kill(pid_, number) == 0; }

// A stopped server takes the SIGTERM once it goes on.
XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  kill(pid_, SIGCONT);
  waitpid(pid_, nullptr, 0);
}

bool WindowShowsWithin(const std::string& display, const std::string& titlePattern, int seconds) {
  return RunCommand("DISPLAY=" + display + " timeout " + std::to_string(seconds) +
                    " sh -c 'until xdotool search --onlyvisible --name \"$0\" >/dev/null 2>&1; do sleep 0.1; done' '" +
                    titlePattern + "'")
      .has_value();
}
