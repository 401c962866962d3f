#include "platform/toolbox/X11Errors.h"

#include <chrono>
#include <cstdio>

#include "platform/toolbox/X11ConnectionWatch.h"
#include "platform/toolbox/X11Library.h"

namespace {

// At most one line a second on standard error.
constexpr auto kNoteInterval = std::chrono::seconds(1);

X11ErrorTrap* gInnermostTrap = nullptr;

struct ErrorNotes {
  std::chrono::steady_clock::time_point last{};
  bool any = false;
  unsigned long passedOverSilently = 0;
};

void noteError(const XErrorEvent& error) {
  static ErrorNotes notes;
  auto now = std::chrono::steady_clock::now();
  if (notes.any && now - notes.last < kNoteInterval) {
    ++notes.passedOverSilently;
    return;
  }
  std::fprintf(stderr,
               "Kesmara: passed over an X error (code %d, request %d.%d, resource 0x%lx)"
               " and %lu more since the last note\n",
               int(error.error_code), int(error.request_code), int(error.minor_code), error.resourceid,
               notes.passedOverSilently);
  notes.any = true;
  notes.last = now;
  notes.passedOverSilently = 0;
}

}  // namespace

struct X11ErrorTraps {
  // Serials grow by one a request and wrap around; a request is a trap's
  // when it was made at or after the trap's first.
  static int trapOrNote(Display* display, XErrorEvent* error) {
    for (X11ErrorTrap* trap = gInnermostTrap; trap; trap = trap->outer_) {
      if (trap->display_ != display || long(error->serial - trap->firstSerial_) < 0) continue;
      ++trap->caught_;
      trap->lastError_ = error->error_code;
      return 0;
    }
    noteError(*error);
    return 0;
  }
};

bool KeepX11ErrorsFromEndingTheProgram() {
  const X11Library* x = X11Entries();
  if (!x) return false;
  x->SetErrorHandler(X11ErrorTraps::trapOrNote);
  return true;
}

X11ErrorTrap::X11ErrorTrap(Display* display)
    : display_(display), firstSerial_(X11Entries()->NextRequest(display)), outer_(gInnermostTrap) {
  KeepX11ErrorsFromEndingTheProgram();
  gInnermostTrap = this;
}

X11ErrorTrap::~X11ErrorTrap() {
  // The answers to this trap's requests arrive before it goes; a lost
  // display has none to give.
  if (!X11DisplayLost()) X11Entries()->Sync(display_, False);
  // Traps end in the reverse order of their making.
  gInnermostTrap = outer_;
}

bool X11ErrorTrap::caught() {
  if (!X11DisplayLost()) X11Entries()->Sync(display_, False);
  return caught_ > 0;
}

void X11ErrorTrap::clear() {
  caught_ = lastError_ = 0;
  firstSerial_ = X11Entries()->NextRequest(display_);
}
