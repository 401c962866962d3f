#include "platform/toolbox/XdndTarget.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/FileUris.h"
#include "platform/toolbox/X11ConnectionWatch.h"
#include "platform/toolbox/X11Errors.h"
#include "platform/toolbox/X11Library.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kXdndVersion = 5;
// The largest file list read from a source, in bytes.
constexpr long kLongestList = 1 << 20;
// The most files a drag from another program brings: more than any window
// of the program takes; the rest of a longer list is left out.
constexpr size_t kMostFiles = 64;
// The most types a source's XdndTypeList is read for.
constexpr long kMostTypes = 1024;
// How long a source may take to hand over its file list.
constexpr auto kListWait = std::chrono::seconds(2);
// The most protocol messages kept between two looks: a flood is cut.
constexpr size_t kMostWaitingMessages = 256;

const X11Library& xlib() { return *X11Entries(); }

void report(const char* what) { std::fprintf(stderr, "Kesmara: %s\n", what); }

struct Atoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, typeList, actionCopy, uriList, incr, data;
};

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// What the converters on the windows' connection take out of it. Xlib
// calls them without a reference of ours, so the one target in use is
// reached through `current`.
struct TakenMessages {
  Atoms atoms{};
  WireToEvent clientMessage = nullptr, selectionNotify = nullptr;  // the converters before ours
  std::deque<XClientMessageEvent> messages;
};
TakenMessages* current = nullptr;

Bool takeProtocolMessage(Display* display, XEvent* event, xEvent* wire) {
  Bool queued = current->clientMessage(display, event, wire);
  Atom type = event->xclient.message_type;
  const Atoms& a = current->atoms;
  if (!queued || (type != a.enter && type != a.position && type != a.leave && type != a.drop)) return queued;
  if (current->messages.size() < kMostWaitingMessages) current->messages.push_back(event->xclient);
  return False;
}

// SDL takes a SelectionNotify naming no target for the answer to a drop of
// its own and reads the window's PRIMARY property as a list of dropped
// files: such a notice never reaches it.
Bool dropTargetlessNotice(Display* display, XEvent* event, xEvent* wire) {
  Bool queued = current->selectionNotify(display, event, wire);
  return queued && event->xselection.target != None;
}

}  // namespace

struct XdndTarget::State {
  enum class List { none, asked, ready, failed };
  enum class Question { none, status, finish };
  struct Step {
    RawInput input;
    Question question;
  };

  Display* display = nullptr;  // our own connection
  Display* windows = nullptr;  // the windows' (SDL's)
  Window requestor = 0;        // where the file list is delivered
  TakenMessages taken;

  // The drag under way: its source, the window it is over, what it offers.
  Window source = 0, target = 0;
  bool offersList = false, entered = false, positionWaiting = false, dropWaiting = false;
  List list = List::none;
  Clock::time_point askedAt{};
  std::vector<std::string> files;
  HIPoint where{};

  std::deque<Step> steps;           // toolkit input not yet taken
  Question asked = Question::none;  // the question of the step last taken

  const Atoms& atoms() const { return taken.atoms; }
  ~State();

  void handle(const XClientMessageEvent& message);
  void enter(const XClientMessageEvent& message);
  void position(const XClientMessageEvent& message);
  void drop();
  void listArrived(const XSelectionEvent& notice);
  void listOverdue();
  void sendToSource(Atom type, long l1, long l2, long l3, long l4);
  void sendStatus(bool takes);
  void sendFinished(bool takenWell);
  bool typesOfferList(const XClientMessageEvent& message);
  void askForList(Time time);
  void readList();
  void emitMove();
  void push(RawInput::Kind kind, Question question);
  void forget();
  void answer(bool takes);
  void readOwnEvents();
};

namespace {

RawInput stepInput(RawInput::Kind kind, HIPoint where) { return RawInput{kind, where, 0, 0, "", nullptr}; }

}  // namespace

void XdndTarget::State::push(RawInput::Kind kind, Question question) {
  RawInput input = stepInput(kind, where);
  if (kind == RawInput::Kind::dragEntered) input.files = files;
  steps.push_back(Step{std::move(input), question});
}

// The drag is over: the toolkit hears it leave when it heard it enter.
void XdndTarget::State::forget() {
  if (entered) push(RawInput::Kind::dragLeft, Question::none);
  source = target = 0;
  offersList = entered = positionWaiting = dropWaiting = false;
  list = List::none;
  files.clear();
}

void XdndTarget::State::sendToSource(Atom type, long l1, long l2, long l3, long l4) {
  if (!source) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = source;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(target);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  X11ErrorTrap trap(display);
  xlib().SendEvent(display, source, False, NoEventMask, &event);
  if (!trap.caught()) return;
  report("the program dragging files here closed its window; the drag is dropped");
  forget();
}

// An empty rectangle: the source tells every move.
void XdndTarget::State::sendStatus(bool takes) {
  sendToSource(atoms().status, takes ? 1 : 0, 0, 0, takes ? long(atoms().actionCopy) : long(None));
}

void XdndTarget::State::sendFinished(bool takenWell) {
  sendToSource(atoms().finished, takenWell ? 1 : 0, takenWell ? long(atoms().actionCopy) : long(None), 0, 0);
}

// Whether the source offers text/uri-list: among the three types of the
// message or, when it says it has more, in its XdndTypeList.
bool XdndTarget::State::typesOfferList(const XClientMessageEvent& message) {
  if (!(message.data.l[1] & 1)) {
    for (int i = 2; i <= 4; ++i)
      if (Atom(message.data.l[i]) == atoms().uriList) return true;
    return false;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* bytes = nullptr;
  X11ErrorTrap trap(display);
  int status = xlib().GetWindowProperty(display, source, atoms().typeList, 0, kMostTypes, False, XA_ATOM, &type,
                                        &format, &count, &after, &bytes);
  bool failed = trap.caught() || status != Success;
  bool offers = false;
  if (!failed && bytes && type == XA_ATOM && format == 32) {
    const auto* types = reinterpret_cast<const long*>(bytes);
    for (unsigned long i = 0; i < count && !offers; ++i) offers = Atom(types[i]) == atoms().uriList;
  }
  if (bytes) xlib().Free(bytes);
  if (failed) report("the program dragging files here closed its window before its types could be read");
  return offers;
}

void XdndTarget::State::enter(const XClientMessageEvent& message) {
  long version = (message.data.l[1] >> 24) & 0xFF;
  if (version > kXdndVersion) return;
  forget();
  source = Window(message.data.l[0]);
  target = message.window;
  offersList = source != 0 && typesOfferList(message);
}

void XdndTarget::State::askForList(Time time) {
  X11ErrorTrap trap(display);
  xlib().DeleteProperty(display, requestor, atoms().data);
  xlib().ConvertSelection(display, atoms().selection, atoms().uriList, atoms().data, requestor, time);
  if (trap.caught()) {
    list = List::failed;
    return;
  }
  list = List::asked;
  askedAt = Clock::now();
}

// The toolkit hears the drag enter, or move; a list without a local file
// is refused at once: no window takes it.
void XdndTarget::State::emitMove() {
  if (files.empty()) {
    sendStatus(false);
    return;
  }
  push(entered ? RawInput::Kind::dragMoved : RawInput::Kind::dragEntered, Question::status);
  entered = true;
}

void XdndTarget::State::position(const XClientMessageEvent& message) {
  unsigned long point = static_cast<unsigned long>(message.data.l[2]);
  where = HIPoint{CGFloat((point >> 16) & 0xFFFF), CGFloat(point & 0xFFFF)};
  if (!offersList) {
    sendStatus(false);
    return;
  }
  if (list == List::none) askForList(Time(message.data.l[3]));
  switch (list) {
    case List::asked: positionWaiting = true; break;
    case List::ready: emitMove(); break;
    default: sendStatus(false); break;
  }
}

void XdndTarget::State::drop() {
  if (list == List::asked) {
    dropWaiting = true;
    return;
  }
  if (list == List::ready && entered) {
    push(RawInput::Kind::dragDropped, Question::finish);
    return;
  }
  sendFinished(false);
  forget();
}

void XdndTarget::State::handle(const XClientMessageEvent& message) {
  if (message.format != 32) return;
  Atom type = message.message_type;
  if (type == atoms().enter) {
    enter(message);
    return;
  }
  if (!source || Window(message.data.l[0]) != source) return;
  if (type == atoms().position) position(message);
  else if (type == atoms().drop) drop();
  else if (type == atoms().leave) forget();
}

void XdndTarget::State::readList() {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* bytes = nullptr;
  X11ErrorTrap trap(display);
  int status = xlib().GetWindowProperty(display, requestor, atoms().data, 0, kLongestList / 4, True,
                                        AnyPropertyType, &type, &format, &count, &after, &bytes);
  bool usable = !trap.caught() && status == Success && bytes && format == 8 && type != atoms().incr;
  std::string text = usable ? std::string(reinterpret_cast<const char*>(bytes), count) : std::string();
  if (bytes) xlib().Free(bytes);
  xlib().DeleteProperty(display, requestor, atoms().data);
  trap.caught();
  if (!usable) {
    report("the program dragging files here handed over no readable file list (or one larger than 1 MiB)");
    list = List::failed;
    return;
  }
  if (after > 0) {
    text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    report("the dragged file list is larger than 1 MiB: only its first part is read");
  }
  UriListPaths found = PathsOfUriList(text, kMostFiles);
  if (found.refused > 0)
    std::fprintf(stderr, "Kesmara: %zu entries of the dragged file list name no file of this machine; they are left out\n",
                 found.refused);
  if (found.truncated) std::fprintf(stderr, "Kesmara: only the first %zu dragged files are taken\n", kMostFiles);
  files = std::move(found.paths);
  list = List::ready;
}

// The list came (or will not come): the move and the drop that waited for
// it are answered.
void XdndTarget::State::listArrived(const XSelectionEvent& notice) {
  if (list != List::asked || notice.requestor != requestor || notice.selection != atoms().selection) return;
  if (notice.property == None) {
    report("the program dragging files here did not hand over its file list");
    list = List::failed;
  } else {
    readList();
  }
  if (positionWaiting) {
    positionWaiting = false;
    if (list == List::ready) emitMove();
    else sendStatus(false);
  }
  if (dropWaiting) {
    dropWaiting = false;
    drop();
  }
}

void XdndTarget::State::listOverdue() {
  if (list != List::asked || Clock::now() - askedAt < kListWait) return;
  report("the program dragging files here did not hand over its file list in 2 s");
  XSelectionEvent none{};
  none.requestor = requestor;
  none.selection = atoms().selection;
  none.property = None;
  listArrived(none);
}

namespace {

// Whether the server has sent anything Xlib has not read yet (or the
// connection has ended, which the next read finds), without waiting.
bool bytesWaiting(Display* display) {
  pollfd connection{xlib().ConnectionNumber(display), POLLIN, 0};
  return ::poll(&connection, 1, 0) > 0;
}

}  // namespace

// The events on our own connection; with nothing queued and nothing come
// in, no request is made and nothing waits on the server. The requests
// that handling an event makes catch their own errors.
void XdndTarget::State::readOwnEvents() {
  if (xlib().EventsQueued(display, QueuedAlready) == 0 && !bytesWaiting(display)) return;
  while (xlib().Pending(display) > 0) {
    XEvent event{};
    xlib().NextEvent(display, &event);
    if (event.type == SelectionNotify) listArrived(event.xselection);
  }
}

void XdndTarget::State::answer(bool takes) {
  Question question = asked;
  asked = Question::none;
  if (question == Question::status) {
    sendStatus(takes);
  } else if (question == Question::finish) {
    sendFinished(takes);
    entered = false;  // the toolkit has ended the drop
    forget();
  }
}

// A lost display's connection is left to the end of the process.
XdndTarget::State::~State() {
  if (current == &taken) {
    xlib().ESetWireToEvent(windows, ClientMessage, taken.clientMessage);
    xlib().ESetWireToEvent(windows, SelectionNotify, taken.selectionNotify);
    current = nullptr;
  }
  if (!display) return;
  UnwatchX11Connection(display);
  if (X11DisplayLost()) return;
  if (requestor) xlib().DestroyWindow(display, requestor);
  xlib().CloseDisplay(display);
}

XdndTarget::XdndTarget(std::unique_ptr<State> state) : state_(std::move(state)) {}
XdndTarget::~XdndTarget() = default;

std::unique_ptr<XdndTarget> XdndTarget::Start(_XDisplay* windows) {
  if (!X11Entries() || !windows || current) return nullptr;
  auto state = std::make_unique<State>();
  state->windows = windows;
  state->display = xlib().OpenDisplay(xlib().DisplayString(windows));
  if (!state->display) return nullptr;
  WatchX11Connection(state->display);
  Display* d = state->display;
  state->requestor = xlib().CreateWindow(d, xlib().DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, InputOnly, nullptr,
                                         0, nullptr);
  auto atom = [d](const char* name) { return xlib().InternAtom(d, name, False); };
  state->taken.atoms = Atoms{atom("XdndAware"),      atom("XdndEnter"),     atom("XdndPosition"),
                             atom("XdndStatus"),     atom("XdndLeave"),     atom("XdndDrop"),
                             atom("XdndFinished"),   atom("XdndSelection"), atom("XdndTypeList"),
                             atom("XdndActionCopy"), atom("text/uri-list"), atom("INCR"),
                             atom("KESMARA_DROPPED_FILES")};
  current = &state->taken;
  state->taken.clientMessage = xlib().ESetWireToEvent(windows, ClientMessage, takeProtocolMessage);
  state->taken.selectionNotify = xlib().ESetWireToEvent(windows, SelectionNotify, dropTargetlessNotice);
  return std::unique_ptr<XdndTarget>(new XdndTarget(std::move(state)));
}

void XdndTarget::acceptDropsOn(unsigned long window) {
  long version = kXdndVersion;
  xlib().ChangeProperty(state_->windows, Window(window), state_->atoms().aware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
  xlib().Flush(state_->windows);
}

bool XdndTarget::next(RawInput* input) {
  State& s = *state_;
  if (X11DisplayLost()) return false;
  // A move the toolkit took but did not answer (a loop that does not take
  // drags dropped it) is refused; a drop is answered once it has ended.
  if (s.asked == State::Question::status) s.answer(false);
  s.readOwnEvents();
  while (!s.taken.messages.empty()) {
    XClientMessageEvent message = s.taken.messages.front();
    s.taken.messages.pop_front();
    s.handle(message);
  }
  s.listOverdue();
  if (s.steps.empty()) return false;
  *input = std::move(s.steps.front().input);
  s.asked = s.steps.front().question;
  s.steps.pop_front();
  return true;
}

void XdndTarget::answer(bool takes) { state_->answer(takes); }
