/*
 * Turns the quit signals into a flag for polling and a notice to the toolbox, both given inside
 * the handler.
 */
#include "host/Interrupt.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/toolbox/Toolbox.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) {
  // The signal may land between a failed call and its caller's look at errno.
  int savedErrno = errno;
  interrupted = 1;
  ToolboxQuitSignalled();
  errno = savedErrno;
}

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGINT, SIGTERM, SIGHUP})
    if (sigaction(number, &action, nullptr) != 0) std::perror("kesmara: a quit signal will end the program at once");
}

bool InterruptRequested() { return interrupted != 0; }
