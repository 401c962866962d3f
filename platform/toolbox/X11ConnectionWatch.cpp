#include "platform/toolbox/X11ConnectionWatch.h"

#include <semaphore.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/services/SharedLibraries.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/X11Library.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the watch looks at the main thread after a quit signal.
constexpr auto kSupervisionStep = std::chrono::milliseconds(50);
// How often the main thread looks for a quit while the display's answer to
// a connection's set-up is awaited.
constexpr auto kSetUpPollStep = std::chrono::milliseconds(10);

// The connections watched, shared by the watch's thread and the main
// thread. Made once and never destroyed: the thread may outlive the
// process's static objects.
struct Watched {
  std::mutex lock;
  std::vector<std::pair<Display*, int>> connections;  // and their sockets
};

Watched& watched() {
  static Watched* made = new Watched;
  return *made;
}

// Plain atomics and the semaphore need no construction at run time, so a
// signal handler may reach them at any moment.
std::atomic<bool> lost{false};
std::atomic<Clock::rep> callSince{0};  // when the outermost display call began (+1), 0 outside one
sem_t quitSignals;
std::atomic<bool> supervising{false};  // the thread runs and quitSignals is ready
int callDepth = 0;                     // the main thread's own

bool anyWatched() {
  std::lock_guard<std::mutex> hold(watched().lock);
  return !watched().connections.empty();
}

void cutWatchedConnections() {
  std::lock_guard<std::mutex> hold(watched().lock);
  for (const auto& [display, socket] : watched().connections) ::shutdown(socket, SHUT_RDWR);
}

// Whether the main thread has been inside one display call since before
// `since`.
bool waitingOnTheDisplaySince(Clock::time_point since) {
  Clock::rep began = callSince.load();
  return began != 0 && Clock::time_point(Clock::duration(began - 1)) <= since;
}

// After a quit signal: the main thread gets the bound to come out of its
// wait on the display; the watched connections are cut when it does not.
void superviseQuit() {
  Clock::time_point signalled = Clock::now();
  while (!lost.load() && anyWatched()) {
    if (Clock::now() - signalled >= kX11QuitBound && waitingOnTheDisplaySince(Clock::now() - kX11QuitBound)) {
      std::fprintf(stderr, "Kesmara: the display has not answered for %lld s since the quit was asked for\n",
                   static_cast<long long>(std::chrono::seconds(kX11QuitBound).count()));
      cutWatchedConnections();
      return;
    }
    std::this_thread::sleep_for(kSupervisionStep);
  }
}

void superviseQuits() {
  for (;;) {
    while (::sem_wait(&quitSignals) != 0) {
    }
    superviseQuit();
  }
}

void startSupervision() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::sem_init(&quitSignals, 0, 0) != 0) return;
    std::thread(superviseQuits).detach();
    supervising.store(true);
  });
}

// Xlib's I/O error handler for every connection of the process.
int noteLostDisplay(Display*) {
  if (!lost.exchange(true))
    std::fprintf(stderr, "Kesmara: the connection to the display was lost; an open dialog ends as Cancel ends it\n");
  ToolboxRequestQuit();
  return 0;
}

// After the handler, Xlib calls the connection's exit handler, which
// would end the process: the run goes on instead.
void goOnAfterLostDisplay(Display*, void*) {}

using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);

}  // namespace

bool WatchX11Connection(Display* display) {
  const X11Library* x = X11Entries();
  if (!x || !display) return false;
  startSupervision();
  {
    std::lock_guard<std::mutex> hold(watched().lock);
    if (watched().connections.empty()) lost.store(false);
    watched().connections.emplace_back(display, x->ConnectionNumber(display));
  }
  x->SetIOErrorHandler(noteLostDisplay);
  // Xlib before 1.7 has no exit handler: it ends the process after the
  // handler, with the display marked lost.
  SetExitHandler setExitHandler = nullptr;
  if (LookUpSharedLibraryEntry("libX11.so.6", "XSetIOErrorExitHandler", &setExitHandler))
    setExitHandler(display, goOnAfterLostDisplay, nullptr);
  return true;
}

void UnwatchX11Connection(Display* display) {
  std::lock_guard<std::mutex> hold(watched().lock);
  std::erase_if(watched().connections, [display](const auto& entry) { return entry.first == display; });
}

bool X11DisplayAnswersBeforeQuit() {
  const X11Library* x = X11Entries();
  if (!x) return true;
  // Shared with the thread, which may outlive this call.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  std::thread probe;
  try {
    probe = std::thread([x, answered] {
      if (Display* display = x->OpenDisplay(nullptr)) x->CloseDisplay(display);
      answered->store(true);
    });
  } catch (const std::system_error&) {
    return true;
  }
  while (!answered->load()) {
    if (ToolboxQuitRequested()) {
      probe.detach();
      return false;
    }
    std::this_thread::sleep_for(kSetUpPollStep);
  }
  probe.join();
  return true;
}

bool X11DisplayLost() { return lost.load(); }

void X11QuitSignalled() {
  if (supervising.load()) ::sem_post(&quitSignals);
}

namespace {

void markCallBegun() { callSince.store(Clock::now().time_since_epoch().count() + 1); }

}  // namespace

X11DisplayCall::X11DisplayCall() {
  if (callDepth++ == 0) markCallBegun();
}

X11DisplayCall::~X11DisplayCall() {
  if (--callDepth == 0) callSince.store(0);
}

X11DisplayCallPause::X11DisplayCallPause() : pausedDepth_(callDepth) {
  callDepth = 0;
  callSince.store(0);
}

X11DisplayCallPause::~X11DisplayCallPause() {
  callDepth = pausedDepth_;
  if (callDepth > 0) markCallBegun();
}
