/*
 * Runs the program as a child process and watches it from outside through waitpid and /proc. Both
 * starters end in StartKesmaraThrough, which prepares the environment and arguments, then forks. A
 * pid it returns has to be reaped once, by WaitForKesmara or KillKesmara, and not used afterwards.
 * WaitUntil is the polling loop for WaitForKesmara and for conditions of a test's own.
 */
#include "tests/support/ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// The equals sign stays in the name, so PATH= does not match PATHS=. Without one, npos + 1 wraps
// to 0 and the name is empty.
std::string nameOf(const std::string& setting) { return setting.substr(0, setting.find('=') + 1); }

// The test's environment with settings in place of those of the same names.
std::vector<std::string> environmentWith(const std::vector<std::string>& settings) {
  // The given settings go in first; an inherited variable of the same name is left out, as a
  // duplicate would make the value in force uncertain.
  std::vector<std::string> environment = settings;
  for (char** variable = environ; *variable; ++variable) {
    std::string existing = *variable;
    bool replaced = false;
    for (const std::string& setting : settings) replaced = replaced || nameOf(existing) == nameOf(setting);
    if (!replaced) environment.push_back(existing);
  }
  return environment;
}

bool isTemporaryName(const std::string& target) {
  for (const char* mark : {" (deleted)", "/.Kesmara-", "/.download-", "being saved"})
    if (target.find(mark) != std::string::npos) return true;
  return false;
}

}  // namespace

std::string AsanOptionsWith(const std::string& more) {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string(options ? options : "") + ":" + more;
}

pid_t StartKesmara(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
                   const std::string& outputFile) {
  return StartKesmaraThrough({}, arguments, settings, outputFile);
}

pid_t StartKesmaraThrough(const std::vector<std::string>& launcher, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& settings, const std::string& outputFile) {
  std::vector<std::string> environment = environmentWith(settings), argv = launcher;
  // Run directly, the first argument is just a name, since execve gets the path separately. A
  // launcher needs the real path to start the program.
  argv.push_back(launcher.empty() ? "kesmara" : KESMARA_PROGRAM);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> envp, args;
  // These pointers reach into the strings of environment and argv, so neither vector may change
  // from here to the exec.
  for (std::string& setting : environment) envp.push_back(setting.data());
  for (std::string& argument : argv) args.push_back(argument.data());
  envp.push_back(nullptr);
  args.push_back(nullptr);
  // The descriptor itself closes at the exec; its copies on 1 and 2 do not inherit that flag and
  // stay open.
  int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
    // An exec returns only when it fails, and the child then leaves with 127 without running the
    // test's exit handlers.
    if (launcher.empty()) ::execve(KESMARA_PROGRAM, args.data(), envp.data());
    else ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(out);
  return pid;
}

int WaitForKesmara(pid_t pid, int mostSeconds) {
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child runs. The status is the raw one, to be read with
  // WIFEXITED and the like.
  if (WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, mostSeconds)) return status;
  KillKesmara(pid);
  return -1;
}

void KillKesmara(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

std::string ProcessStatusField(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(name + ":", 0) == 0) {
      // Skips the padding after the colon: "Threads:\t4" gives "4".
      size_t value = line.find_first_not_of(" \t", name.size() + 1);
      return value == std::string::npos ? "" : line.substr(value);
    }
  return "";
}

bool WaitUntil(const std::function<bool()>& condition, int mostSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(mostSeconds);
  while (!condition()) {
    // The condition is tried before the clock, so it is tested at least once even with a limit of
    // 0.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool WritesNewFileIn(pid_t pid, const std::string& folder) {
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    // A descriptor may close between the listing and this read, and is then passed over. The
    // folder must be an absolute path without a final slash to match the link's target.
    if (!error && target.rfind(folder + "/", 0) == 0 && isTemporaryName(target)) return true;
  }
  return false;
}
