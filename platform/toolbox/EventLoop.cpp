/*
 * Hands the program its input one piece at a time, runs timers as they fall due, and nests modal
 * loops. TakeInput is the centre: it gives out held-back input first, runs due timers, then waits
 * in the back end until input, the next timer or the caller's deadline; PollInput only looks and
 * never waits. The mouse position and button change when input is handed out, not when it arrives,
 * so they agree with what the caller has seen. Quit requests are a flag that the input calls
 * check. The shared state has no locks, so apart from that flag it belongs to one thread.
 */
#include "platform/toolbox/EventLoop.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/InputDispatch.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"
#include "platform/toolbox/X11ConnectionWatch.h"

struct OpaqueEventLoopRef {};

// The timers list holds a timer from its installation to its removal; the flags protect one whose
// callback runs a nested loop or removes it.
struct OpaqueEventLoopTimerRef {
  EventTime fireAt;  // negative: parked
  // Zero makes the timer fire once and then park.
  EventTimerInterval interval;
  EventLoopTimerUPP callback;
  void* userData;
  bool firing;
  bool removed;
};

namespace {

constexpr CGFloat kDragThreshold = 3;
// The most inputs one look for a key press holds back from the screen.
constexpr int kMostInputsLookedAt = 256;

OpaqueEventLoopRef mainLoop;
std::vector<EventLoopTimerRef> timers;
// The oldest input is at the front. Input passed over is added at the back, and input put back
// goes to the front.
std::deque<RawInput> heldInput;
HIPoint mouse{0, 0};
bool buttonDown = false;

struct ModalLoop {
  WindowRef window;
  bool quit;
};
std::vector<ModalLoop> modalLoops;
// Kept apart from modalLoops because a window can be made modal without a loop. A window stands
// here once for each begin that has not been ended.
std::vector<WindowRef> modalStates;

// Set from a signal handler: only ever written whole.
volatile std::sig_atomic_t quitRequested = 0;

bool isMouse(const RawInput& input) {
  return input.kind == RawInput::Kind::mouseDown || input.kind == RawInput::Kind::mouseUp ||
         input.kind == RawInput::Kind::mouseMove;
}

void applyMouse(const RawInput& input) {
  if (!isMouse(input)) return;
  mouse = input.where;
  if (input.kind != RawInput::Kind::mouseMove) buttonDown = input.kind == RawInput::Kind::mouseDown;
}

// The time the next timer is due, or -1 for none. A firing timer is left out: RunDueTimers would
// skip it, so a nested wait that ended for it would return at once, again and again.
EventTime nextTimerTime() {
  EventTime next = -1;
  for (EventLoopTimerRef timer : timers)
    if (!timer->removed && !timer->firing && timer->fireAt >= 0 && (next < 0 || timer->fireAt < next))
      next = timer->fireAt;
  return next;
}

// A negative time means no limit: -1 and 5 give 5, 3 and 5 give 3, and two negatives stay
// negative.
EventTime earliest(EventTime a, EventTime b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

// Takes held-back input when it suits the caller.
bool takeHeld(bool mouseOnly, RawInput* input) {
  auto found = std::find_if(heldInput.begin(), heldInput.end(),
                            [&](const RawInput& held) { return !mouseOnly || isMouse(held); });
  if (found == heldInput.end() || (mouseOnly && found != heldInput.begin())) return false;
  *input = *found;
  heldInput.erase(found);
  applyMouse(*input);
  return true;
}

// For a window at (100, 50) the global point (130, 70) becomes (30, 20). A port that belongs to no
// listed window leaves the point global.
HIPoint windowLocal(GrafPtr port, HIPoint global) {
  for (WindowRef window : WindowList())
    if (window->port == port) return {global.x - window->bounds.origin.x, global.y - window->bounds.origin.y};
  return global;
}

Point toPoint(HIPoint p) { return Point{WholePixel(p.y, true), WholePixel(p.x, true)}; }

}  // namespace

EventLoopRef GetMainEventLoop() { return &mainLoop; }
EventLoopRef GetCurrentEventLoop() { return &mainLoop; }
EventTime GetCurrentEventTime() { return BackendChosen() ? CurrentBackend().now() : 0; }

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval firstFire, EventTimerInterval interval,
                               EventLoopTimerUPP callback, void* userData, EventLoopTimerRef* outTimer) {
  if (!loop || !callback || !outTimer) return paramErr;
  EventTime fireAt = firstFire < 0 ? -1 : GetCurrentEventTime() + firstFire;
  *outTimer = new OpaqueEventLoopTimerRef{fireAt, std::max(0.0, interval), callback, userData, false, false};
  timers.push_back(*outTimer);
  return noErr;
}

OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire) {
  if (!timer || timer->removed) return paramErr;
  timer->fireAt = nextFire < 0 ? -1 : GetCurrentEventTime() + nextFire;
  return noErr;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer) {
  if (!timer || timer->removed) return paramErr;
  timer->removed = true;
  std::erase(timers, timer);
  // RunDueTimers still writes to the timer after its callback returns, so a callback that removes
  // its own timer must not free it on the spot.
  DeferWhileDispatching([timer] { delete timer; });
  return noErr;
}

int LiveTimerCount() { return int(timers.size()); }

void RemoveAllTimers() {
  while (!timers.empty()) RemoveEventLoopTimer(timers.front());
}

void RunDueTimers() {
  DispatchScope scope;
  // Callbacks may add and remove timers, so the walk goes over a copy. Timers added meanwhile wait
  // for the next pass; removed ones are known by their flag.
  for (EventLoopTimerRef timer : std::vector<EventLoopTimerRef>(timers)) {
    EventTime now = GetCurrentEventTime();
    if (timer->removed || timer->firing || timer->fireAt < 0 || timer->fireAt > now) continue;
    // Set before the callback, so that the callback can choose another time itself. The interval
    // counts from now: due at 10.0 with interval 0.5 but run at 10.2, the timer is next due at
    // 10.7, and missed firings are not made up.
    timer->fireAt = timer->interval > 0 ? now + timer->interval : -1;
    timer->firing = true;
    timer->callback(timer, timer->userData);
    timer->firing = false;
  }
}

namespace {

// Whether something (a timer, as a rule) asked the innermost modal loop to
// end while it waited for input.
bool innermostLoopQuit() { return !modalLoops.empty() && modalLoops.back().quit; }

// After a quit request: the innermost modal window is closed as its close
// box would close it, once; a window still up after that ends its loop, as
// ended input does. Mouse tracking ends at once.
bool closeForQuit(bool mouseOnly, RawInput* input) {
  if (mouseOnly) return false;
  WindowRef modal = ModalWindow();
  if (!modal || modal->closedOnQuit) return false;
  // The mark makes the next call return false, which ends the loop of a window that stayed open.
  modal->closedOnQuit = true;
  *input = RawInput{RawInput::Kind::closeWindow, {}, 0, 0, "", modal};
  return true;
}

// A window the desktop closed while a modal window held it: its close comes
// as input again, once, when that modal window is no longer the modal one
// (it has gone, or another came above it).
bool takeCloseWhenFree(RawInput* input) {
  WindowRef modal = ModalWindow();
  for (WindowRef window : WindowList())
    if (window->closeAfter && window->closeAfter != modal) {
      window->closeAfter = nullptr;
      *input = RawInput{RawInput::Kind::closeWindow, {}, 0, 0, "", window};
      return true;
    }
  return false;
}

}  // namespace

void ToolboxRequestQuit() { quitRequested = 1; }
void ToolboxQuitSignalled() {
  ToolboxRequestQuit();
  X11QuitSignalled();
}
bool ToolboxQuitRequested() { return quitRequested != 0; }
void ForgetQuitRequest() { quitRequested = 0; }

// Returns false when the innermost modal loop was told to quit, a quit request leaves nothing to
// close, the input ended, or the deadline passed. The deadline is a time on the back end's clock,
// not a duration; a negative one never passes.
bool TakeInput(EventTime deadline, bool mouseOnly, RawInput* input) {
  for (;;) {
    if (takeHeld(mouseOnly, input) || (!mouseOnly && takeCloseWhenFree(input))) return true;
    RunDueTimers();
    // Checked right after the timers, since one of them may have ended the loop; waiting first
    // would keep the loop up until more input came.
    if (!mouseOnly && innermostLoopQuit()) return false;
    if (quitRequested) return closeForQuit(mouseOnly, input);
    RefreshScreen();
    InputBackend& backend = CurrentBackend();
    if (backend.wait(earliest(nextTimerTime(), deadline), input)) {
      if (mouseOnly && !isMouse(*input)) {
        // Input the mouse tracking does not want is kept in its order of arrival for a later
        // caller.
        heldInput.push_back(*input);
        continue;
      }
      applyMouse(*input);
      return true;
    }
    // A quit asked for while the back end was chosen or waited (a display
    // that did not answer) closes the modal window first.
    if (quitRequested) continue;
    if (backend.ended() || (deadline >= 0 && backend.now() >= deadline)) return false;
  }
}

bool PollInput(RawInput* input) {
  if (takeHeld(false, input) || takeCloseWhenFree(input)) return true;
  if (quitRequested) return closeForQuit(false, input);
  if (!CurrentBackend().poll(input)) return false;
  applyMouse(*input);
  return true;
}

// Undoes the button change made when the input was taken; taking it again makes the change anew.
// The mouse position is not turned back.
void PutBackInput(const RawInput& input) {
  if (input.kind == RawInput::Kind::mouseDown) buttonDown = false;
  if (input.kind == RawInput::Kind::mouseUp) buttonDown = true;
  heldInput.push_front(input);
}

bool InputEnded() { return heldInput.empty() && CurrentBackend().ended(); }

bool TakeHeldKeyPress(UInt16 key) {
  InputBackend& backend = CurrentBackend();
  RawInput arrived;
  // Inputs gathered here do not touch the mouse state yet; takeHeld applies them when they are
  // handed out.
  for (int n = 0; backend.drawsContinuously() && n < kMostInputsLookedAt && backend.poll(&arrived); ++n)
    heldInput.push_back(arrived);
  auto found = std::find_if(heldInput.begin(), heldInput.end(), [&](const RawInput& held) {
    return held.kind == RawInput::Kind::key && held.key == key;
  });
  if (found == heldInput.end()) return false;
  heldInput.erase(found);
  return true;
}
HIPoint CurrentGlobalMouse() { return mouse; }
bool CurrentButtonDown() { return buttonDown; }

OSStatus BeginAppModalStateForWindow(WindowRef window) {
  if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
  ++window->modalState;
  modalStates.push_back(window);
  return noErr;
}

OSStatus EndAppModalStateForWindow(WindowRef window) {
  auto found = std::find(modalStates.rbegin(), modalStates.rend(), window);
  if (found == modalStates.rend()) return paramErr;
  // A reverse iterator's base lies one past its element, hence the step. In A, B, A this erases
  // the last A, the latest begin.
  modalStates.erase(std::next(found).base());
  if (IsValidWindowPtr(window)) --window->modalState;
  return noErr;
}

WindowRef ModalWindow() {
  for (auto it = modalStates.rbegin(); it != modalStates.rend(); ++it)
    if (IsValidWindowPtr(*it)) return *it;
  return nullptr;
}

OSStatus RunCurrentEventLoop(EventTimerInterval) {
  RunDueTimers();
  RawInput input;
  if (PollInput(&input)) DispatchInput(input);
  RefreshScreen();
  return noErr;
}

OSStatus RunAppModalLoopForWindow(WindowRef window) {
  if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
  BeginAppModalStateForWindow(window);
  modalLoops.push_back(ModalLoop{window, false});
  OSStatus status = noErr;
  // The last entry is this loop's own whenever control is here, because nested loops remove theirs
  // before they return.
  while (!modalLoops.back().quit && IsValidWindowPtr(window)) {
    RawInput input;
    if (!TakeInput(-1, false, &input)) {
      // A loop that was told to quit ended normally; otherwise the input ran out or the program is
      // quitting, and the caller gets an error.
      if (!modalLoops.back().quit) status = eventLoopQuitErr;
      break;
    }
    DispatchInput(input);
  }
  modalLoops.pop_back();
  EndAppModalStateForWindow(window);
  if (modalLoops.empty() && IsValidWindowPtr(window)) SaveRequestedScreenshot(window);
  return status;
}

OSStatus QuitAppModalLoopForWindow(WindowRef window) {
  if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
  // Marks the window's innermost loop. If other loops are nested inside it, it ends only after
  // they have returned.
  for (auto it = modalLoops.rbegin(); it != modalLoops.rend(); ++it)
    if (it->window == window) {
      it->quit = true;
      break;
    }
  return noErr;
}

OSStatus TrackMouseLocation(GrafPtr port, Point* outPoint, MouseTrackingResult* outResult) {
  RawInput input;
  // Stays a release when no input comes, so that a caller tracking until the button goes up also
  // stops at a quit or the end of input.
  MouseTrackingResult result = kMouseTrackingMouseUp;
  if (TakeInput(-1, true, &input)) {
    if (input.kind == RawInput::Kind::mouseDown) result = kMouseTrackingMouseDown;
    else if (input.kind == RawInput::Kind::mouseMove)
      result = buttonDown ? kMouseTrackingMouseDragged : kMouseTrackingMouseMoved;
  } else {
    buttonDown = false;  // the input ended: the press is over
  }
  HIPoint where = port == kTrackMouseGlobal ? mouse : windowLocal(port, mouse);
  if (outPoint) *outPoint = toPoint(where);
  if (outResult) *outResult = result;
  return noErr;
}

Boolean StillDown() {
  if (!buttonDown || quitRequested) return false;
  RawInput input;
  if (!PollInput(&input)) return !InputEnded();
  if (input.kind == RawInput::Kind::mouseMove) return true;
  // The release stays in the queue for whoever handles it next; only moves are used up here.
  PutBackInput(input);
  return false;
}

Boolean Button() { return buttonDown; }

Boolean WaitMouseMoved(Point initialGlobalMouse) {
  RawInput input;
  while (TakeInput(-1, true, &input)) {
    if (input.kind != RawInput::Kind::mouseMove) {
      PutBackInput(input);
      return false;
    }
    // The distance must exceed 3 on one axis: from h 100, x 103 is still a click and 104 a drag.
    if (std::fabs(input.where.x - initialGlobalMouse.h) > kDragThreshold ||
        std::fabs(input.where.y - initialGlobalMouse.v) > kDragThreshold)
      return true;
  }
  return false;
}

void GetMouse(Point* outPoint) {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (outPoint) *outPoint = toPoint(port ? windowLocal(port, mouse) : mouse);
}

void GetGlobalMouse(Point* outPoint) {
  if (outPoint) *outPoint = toPoint(mouse);
}
