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

// The server picks a free display number itself (-displayfd) and writes it
// once it accepts clients, so tests running side by side never share one.
XvfbServer::XvfbServer(const char* screen) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // The server ends with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number = pid_ > 0 ? readDisplayNumber(fds[0]) : std::string();
  close(fds[0]);
  if (!number.empty()) {
    display_ = ":" + number;
  } else if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}
