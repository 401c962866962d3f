/*
 * Starts a helper program with one argument and turns how it ended into a result code. The two
 * open calls check their input, then hand the address or path to the opener that the environment
 * names. The calling thread is blocked until that program exits.
 */
#include "platform/services/LaunchServices.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

std::string DesktopOpener() {
  const char* opener = std::getenv("KESMARA_OPENER");
  return opener && *opener ? opener : "xdg-open";
}

OSStatus RunProgramWithArgument(const std::string& program, const std::string& argument) {
  std::string programArg = program, targetArg = argument;
  char* argv[] = {programArg.data(), targetArg.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return kLSApplicationNotFoundErr;
  int status = 0;
  // A signal can break off the wait with EINTR while the child still runs, so only other errors
  // end the loop.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return kLSLaunchFailedErr;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? noErr : kLSLaunchFailedErr;
}

OSStatus LSOpenCFURLRef(CFURLRef url, CFURLRef* launchedURL) {
  if (launchedURL) *launchedURL = nullptr;
  if (!url) return paramErr;
  return RunProgramWithArgument(DesktopOpener(), CFURLText(url));
}

OSStatus LSOpenFSRef(const FSRef* ref, FSRef* launchedRef) {
  if (!ref || ref->path[0] != '/') return paramErr;
  if (launchedRef) *launchedRef = *ref;
  return RunProgramWithArgument(DesktopOpener(), ref->path);
}
