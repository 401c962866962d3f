#include "tests/support/XvfbServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/Python.h"

namespace {

constexpr int kFirstDisplay = 91;
constexpr int kLastDisplay = 140;
constexpr auto kStartTimeout = std::chrono::seconds(15);

bool onPath(const char* program) { return RunCommand(std::string("command -v ") + program + " >/dev/null").has_value(); }

bool displayTaken(int number) {
  std::error_code ec;
  return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number), ec) ||
         std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock", ec);
}

}  // namespace

bool XvfbServer::ToolsPresent(std::string* missing) {
  for (const char* program : {"Xvfb", "xdotool"})
    if (!onPath(program)) return (*missing = program), false;
  return true;
}

XvfbServer::XvfbServer() {
  for (int number = kFirstDisplay; number <= kLastDisplay && display_.empty(); ++number)
    if (!displayTaken(number)) startOn(number);
}

// Starts Xvfb on :number and waits until it answers a client; false (the server
// stopped) when it exits first, as it does when another one took the number
// meanwhile, or when it does not come up in time.
bool XvfbServer::startOn(int number) {
  std::string name = ":" + std::to_string(number);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // The server ends with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  std::string ready = "DISPLAY=" + name + " xdotool getdisplaygeometry >/dev/null 2>&1";
  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) return (pid_ = -1), false;
    if (RunCommand(ready)) return (display_ = name), true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return false;
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}
