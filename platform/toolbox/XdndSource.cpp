#include "platform/toolbox/XdndSource.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileUris.h"
#include "platform/files/NumberedNames.h"
#include "platform/files/Sidecar.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/X11ConnectionWatch.h"
#include "platform/toolbox/X11Errors.h"
#include "platform/toolbox/X11Library.h"

namespace fs = std::filesystem;

namespace {

constexpr long kXdndVersion = 5, kOldestXdndVersion = 3;
// How long a target may take to answer a move (a file manager on a busy
// machine takes seconds), and how long the drop may take as a whole from
// the release on (the time the files take to be made aside): a target
// that keeps asking holds it no longer.
constexpr auto kStatusWait = std::chrono::milliseconds(3000);
constexpr auto kDropBound = std::chrono::milliseconds(12000);
// The longest direct-save place a target may name.
constexpr long kLongestPlace = 16384;
// The most requests for the files kept waiting while they are made; more
// are refused.
constexpr size_t kMostWaitingRequests = 64;
// How deep the windows under the pointer are searched for a target.
constexpr int kDeepestWindow = 32;
// The colour the see-through parts of the drag image show where the
// display cannot shape windows (the dialog's background).
constexpr unsigned kImageBackdrop = 0xEE;
// The least alpha of a drag image's pixel that shows.
constexpr uint32_t kShownAlpha = 128;

const X11Library& xlib() { return *X11Entries(); }

}  // namespace

struct XdndSource::State {
  Display* display = nullptr;
  Window root = 0, source = 0, image = 0;
  Pixmap picture = 0;
  int imageLeft = 0, imageTop = 0;  // the image's corner from the pointer
  Window target = 0, deliverTo = 0;  // deliverTo: the target's proxy, or the target itself
  long version = 0;
  bool accepted = false, awaitingStatus = false, positionPending = false, finished = false, finishedWell = false;
  // Once the drop was sent no move is; only the target dropped on is then
  // served the direct save and heard finishing.
  bool dropped = false;
  // Whether the target is offered the list of files besides the direct
  // save (after it refused the direct save alone), and whether the direct
  // save alone was offered again once it took the list; whether the list
  // is offered alone (a second drop), and whether the target asked for the
  // files since the drag last entered it.
  bool offersList = false, offeredAgain = false, listAlone = false, askedForFiles = false;
  // Whether where the pointer is was told again after a read of the list,
  // since the target was last entered (once: a target that reads the list
  // at every move would else never settle).
  bool toldAgain = false;
  int x = 0, y = 0;
  XdndSource::FileMaker makeFiles;
  std::vector<std::string> files;  // once made
  bool made = false, savedDirectly = false;
  bool listGiven = false;  // some window read the list of files
  // While the files are made (a render that keeps the drag following the
  // pointer), requests for them wait here and are answered once they are.
  bool making = false;
  std::vector<XSelectionRequestEvent> deferred;
  // The drop's bound runs from the release; the time the files took to be
  // made does not count against it.
  std::chrono::steady_clock::time_point releasedAt{};
  std::chrono::steady_clock::duration makingTime{}, makingTimeAtRelease{};
  // Escape, a quit or the display's loss ended the drag's waits.
  bool givenUp = false;
  // Errors of this connection (a target that went away meanwhile) are
  // expected and passed over.
  std::unique_ptr<X11ErrorTrap> errors;

  Atom atom(const char* name) const { return xlib().InternAtom(display, name, False); }
  ~State();
};

namespace {

using State = XdndSource::State;

void sendMessage(State& s, const char* type, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = s.target;
  event.xclient.message_type = s.atom(type);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(s.source);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  xlib().SendEvent(s.display, s.deliverTo, False, NoEventMask, &event);
}

// A window's property as bytes (format 8) or longs (format 32); false
// when it is missing or of another type (AnyPropertyType takes any).
bool readProperty(State& s, Window window, Atom property, Atom type, long longest, std::vector<long>* longs,
                  std::string* bytes) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (xlib().GetWindowProperty(s.display, window, property, 0, longest, False, type, &actualType, &format, &count,
                               &after, &data) != Success)
    return false;
  // A property longer than asked for is not taken cut short.
  bool found = data && after == 0 && actualType != None && (type == AnyPropertyType || actualType == type);
  if (found && format == 32 && longs) longs->assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  else if (found && format == 8 && bytes) bytes->assign(reinterpret_cast<char*>(data), count);
  else found = false;
  if (data) xlib().Free(data);
  return found;
}

bool ownedByThisProcess(State& s, Window window) {
  std::vector<long> pid;
  return readProperty(s, window, s.atom("_NET_WM_PID"), XA_CARDINAL, 1, &pid, nullptr) && !pid.empty() &&
         pid[0] == long(getpid());
}

long awareVersion(State& s, Window window) {
  std::vector<long> version;
  if (!readProperty(s, window, s.atom("XdndAware"), XA_ATOM, 1, &version, nullptr) || version.empty()) return 0;
  return version[0] < kOldestXdndVersion ? 0 : std::min(version[0], kXdndVersion);
}

// The top-level window under the point, passing over the drag's own.
Window topLevelAt(State& s, int x, int y) {
  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!xlib().QueryTree(s.display, s.root, &rootReturn, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = count; i-- > 0 && !found;) {
    XWindowAttributes a{};
    if (children[i] == s.image || children[i] == s.source ||
        !xlib().GetWindowAttributes(s.display, children[i], &a) || a.map_state != IsViewable || a.c_class == InputOnly)
      continue;
    if (x >= a.x && y >= a.y && x < a.x + a.width + 2 * a.border_width && y < a.y + a.height + 2 * a.border_width)
      found = children[i];
  }
  if (children) xlib().Free(children);
  return found;
}

// The window a target's messages go to: the proxy its XdndProxy names when
// that window names itself as well (else the proxy is stale), else itself.
Window deliveryWindow(State& s, Window window) {
  std::vector<long> proxy, proxyOfProxy;
  if (!readProperty(s, window, s.atom("XdndProxy"), XA_WINDOW, 1, &proxy, nullptr) || proxy.empty()) return window;
  bool valid = readProperty(s, Window(proxy[0]), s.atom("XdndProxy"), XA_WINDOW, 1, &proxyOfProxy, nullptr) &&
               !proxyOfProxy.empty() && proxyOfProxy[0] == proxy[0];
  return valid ? Window(proxy[0]) : window;
}

// The first XdndAware window on the way down from the top-level under
// the point (awareness read from its proxy when it has one); none over
// this process's own windows.
Window targetAt(State& s, int x, int y, long* version, Window* deliverTo) {
  Window window = topLevelAt(s, x, y);
  for (int depth = 0; window && depth < kDeepestWindow; ++depth) {
    if (ownedByThisProcess(s, window)) return 0;
    *deliverTo = deliveryWindow(s, window);
    if ((*version = awareVersion(s, *deliverTo))) return window;
    int localX = 0, localY = 0;
    Window child = 0;
    if (!xlib().TranslateCoordinates(s.display, s.root, window, x, y, &localX, &localY, &child)) return 0;
    window = child;
  }
  return 0;
}

void sendPosition(State& s) {
  sendMessage(s, "XdndPosition", 0, long((unsigned(s.x) & 0xFFFF) << 16 | (unsigned(s.y) & 0xFFFF)), CurrentTime,
              long(s.atom("XdndActionMove")));
  s.awaitingStatus = true;
  s.positionPending = false;
}

// Tells the target where the pointer is, once it has answered the last move.
void askWhereThePointerIs(State& s) {
  if (s.target && s.awaitingStatus) s.positionPending = true;
  else if (s.target) sendPosition(s);
}

void sendEnter(State& s) {
  long list = s.offersList ? long(s.atom("text/uri-list")) : 0;
  if (s.listAlone) sendMessage(s, "XdndEnter", s.version << 24, list, 0, 0);
  else sendMessage(s, "XdndEnter", s.version << 24, long(s.atom("XdndDirectSave0")), list, 0);
  s.askedForFiles = false;
}

void enterTarget(State& s, Window target, Window deliverTo, long version) {
  if (s.target) sendMessage(s, "XdndLeave", 0, 0, 0, 0);
  s.target = target;
  s.deliverTo = deliverTo;
  s.version = version;
  s.accepted = s.awaitingStatus = s.positionPending = s.offersList = s.offeredAgain = s.listAlone = s.toldAgain = false;
  if (target) sendEnter(s);
}

// The target is entered again, offered the list of files besides the
// direct save or not, and told where the pointer is.
void offerAgain(State& s, bool list) {
  sendMessage(s, "XdndLeave", 0, 0, 0, 0);
  s.offersList = list;
  s.toldAgain = false;
  sendEnter(s);
  sendPosition(s);
}

// A target that refuses the direct save alone is offered the list as well.
// A part of a window may refuse what another takes (a file manager's tool
// bar, its folder view): once the target takes the list, the direct save
// alone is offered once more, and taken where the target takes it.
void answerStatus(State& s, bool accepted) {
  s.accepted = accepted;
  s.awaitingStatus = false;
  if (s.dropped) return;
  if (!accepted && !s.offersList) {
    offerAgain(s, true);
  } else if (accepted && s.offersList && !s.offeredAgain) {
    s.offeredAgain = true;
    offerAgain(s, false);
  } else if (s.positionPending) {
    sendPosition(s);
  }
}

// Moves one file to a free name, never over a file that came there
// meanwhile where the file system can tell (RenameWithoutReplacing),
// copying across file systems: the copy takes the name only once whole, so
// a full disk leaves nothing cut short there.
bool moveToFreeName(const std::string& from, const std::string& to) {
  int err = RenameWithoutReplacing(from, to);
  if (err == 0) return true;
  if (err != EXDEV || CopyFileAsNew(from, to) != 0) return false;
  std::error_code error;
  fs::remove(from, error);
  return true;
}

// Moves a file made for the drag and its "._" companion to a free place;
// false, with the file where it was, when either cannot go.
bool moveFile(const std::string& from, const std::string& to) {
  if (!moveToFreeName(from, to)) return false;
  std::error_code error;
  if (!fs::exists(fs::symlink_status(SidecarPath(from), error))) return true;
  if (moveToFreeName(SidecarPath(from), SidecarPath(to))) return true;
  moveToFreeName(to, from);
  return false;
}

// Whether neither the name nor its "._" companion is taken.
bool isFree(const fs::path& place) {
  std::error_code error;
  return !fs::exists(fs::symlink_status(place, error)) &&
         !fs::exists(fs::symlink_status(SidecarPath(place.string()), error));
}

// A free place in the folder, under the first free numbered name
// (NumberedNames.h); empty when there is none.
std::string freePlace(const fs::path& wanted) {
  std::string name = SettleNumberedName(wanted.filename().string(),
                                        [&](const std::string& candidate) { return isFree(wanted.parent_path() / candidate); });
  return name.empty() ? "" : (wanted.parent_path() / name).string();
}

// Whether the drag's files are there, made at the first call.
bool filesMade(State& s) {
  if (!s.made) {
    s.making = true;
    auto began = std::chrono::steady_clock::now();
    X11DisplayCallPause work;
    s.files = s.makeFiles();
    s.makingTime += std::chrono::steady_clock::now() - began;
    s.making = false;
  }
  s.made = true;
  return !s.files.empty();
}

// The direct save: the target wrote the place into the source's
// XdndDirectSave0 property; the first file goes there. "S" or "E".
std::string saveDirectly(State& s) {
  std::string uri;
  if (!filesMade(s) ||
      !readProperty(s, s.source, s.atom("XdndDirectSave0"), AnyPropertyType, kLongestPlace / 4, nullptr, &uri))
    return "E";
  // The place is text that may end in a NUL, as C strings do.
  fs::path place(PathOfFileUri(uri.substr(0, uri.find('\0'))));
  std::error_code error;
  if (place.empty() || !place.has_filename() || IsSidecarName(place.filename().string()) ||
      !fs::is_directory(place.parent_path(), error))
    return "E";
  std::string free = freePlace(place);
  if (free.empty() || !moveFile(s.files.front(), free)) return "E";
  s.savedDirectly = true;
  return "S";
}

// The files, each followed by its "._" companion when it has one.
std::string uriList(const std::vector<std::string>& files) {
  std::string list;
  std::error_code error;
  for (const std::string& file : files) {
    list += FileUriOfPath(file) + "\r\n";
    if (fs::is_regular_file(fs::symlink_status(SidecarPath(file), error))) list += FileUriOfPath(SidecarPath(file)) + "\r\n";
  }
  return list;
}

// Whether a request comes from the program dropped on: from a window of
// the target's connection or of its proxy's. Toolkits ask from windows of
// their own that need not lie in the target's top-level (GTK asks from a
// hidden window of its own, Qt from its clipboard's); the server gives the
// windows of one connection ids that agree outside its resource mask.
bool fromDropTarget(State& s, Window requestor) {
  if (!s.dropped || !s.target) return false;
  XID connection = ~s.display->resource_mask;
  return (requestor & connection) == (s.target & connection) || (requestor & connection) == (s.deliverTo & connection);
}

void answerRequest(State& s, const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = request.property ? request.property : request.target;
  bool askAgain = false;
  auto put = [&](Atom type, const std::string& text) {
    xlib().ChangeProperty(s.display, request.requestor, reply.xselection.property, type, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
  };
  // Targets may ask for the list at any time from the drag's entering on,
  // and at the drop; the direct save goes only to the target dropped on (a
  // window the drag passed over that names a place gets nothing).
  bool directSave = request.target == s.atom("XdndDirectSave0");
  bool forFiles = directSave || request.target == s.atom("text/uri-list");
  if (s.target && forFiles) s.askedForFiles = true;
  if (!s.target || request.selection != s.atom("XdndSelection") || (directSave && !fromDropTarget(s, request.requestor))) {
    reply.xselection.property = None;
  } else if (request.target == s.atom("TARGETS")) {
    Atom targets[] = {s.atom("TARGETS"), s.atom("text/uri-list"), s.atom("XdndDirectSave0")};
    xlib().ChangeProperty(s.display, request.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(targets), 3);
  } else if (s.making && s.deferred.size() < kMostWaitingRequests && forFiles) {
    s.deferred.push_back(request);  // answered once the files are made
    return;
  } else if (s.making) {
    reply.xselection.property = None;
  } else if (request.target == s.atom("text/uri-list") && filesMade(s)) {
    put(s.atom("text/uri-list"), uriList(s.files));
    s.listGiven = true;
    askAgain = !s.toldAgain;
  } else if (directSave) {
    put(XA_STRING, saveDirectly(s));
  } else {
    reply.xselection.property = None;
  }
  xlib().SendEvent(s.display, request.requestor, False, NoEventMask, &reply);
  // A target that read the files while the pointer rests answers whether it
  // takes them only to a move: where the pointer is is sent again, once.
  if (askAgain && !s.dropped) {
    s.toldAgain = true;
    askWhereThePointerIs(s);
  }
}

void takeMessage(State& s, const XClientMessageEvent& message) {
  Window from = Window(message.data.l[0]);
  if (!s.target || (from != s.target && from != s.deliverTo)) return;
  if (message.message_type == s.atom("XdndStatus")) {
    answerStatus(s, (message.data.l[1] & 1) != 0);
  } else if (message.message_type == s.atom("XdndFinished") && s.dropped) {
    s.finished = true;
    s.finishedWell = s.version < 5 || (message.data.l[1] & 1) != 0;
  }
}

// Handles what has come in on the connection: at most what had come when
// it began, so that a client that keeps sending cannot hold a wait past its
// time (and what a pump nested in making the files took is not waited for).
void pump(State& s) {
  if (X11DisplayLost()) return;
  for (int pending = xlib().Pending(s.display); pending > 0 && xlib().Pending(s.display) > 0; --pending) {
    XEvent event{};
    xlib().NextEvent(s.display, &event);
    if (event.type == ClientMessage) takeMessage(s, event.xclient);
    else if (event.type == SelectionRequest) answerRequest(s, event.xselectionrequest);
  }
  while (!s.making && !s.deferred.empty()) {
    XSelectionRequestEvent request = s.deferred.front();
    s.deferred.erase(s.deferred.begin());
    answerRequest(s, request);
  }
  xlib().Flush(s.display);
}

// Waits up to the time for the connection to have something, then
// handles it.
void pumpAfterWaiting(State& s, std::chrono::milliseconds longest) {
  if (X11DisplayLost()) return;
  pollfd ready{xlib().ConnectionNumber(s.display), POLLIN, 0};
  if (xlib().Pending(s.display) == 0) poll(&ready, 1, int(longest.count()));
  pump(s);
}

// Whether the drag ends as cancelled: the display was lost, the run was
// asked to end, or Escape was pressed (the press is taken).
bool dragGivenUp(State& s) {
  s.givenUp = s.givenUp || X11DisplayLost() || ToolboxQuitRequested() || TakeHeldKeyPress(kEscapeCharCode);
  return s.givenUp;
}

// Handles the connection until done says so or the time is up: the
// patience from now on, and the drop's bound once the button was released,
// each without the time the files took to be made meanwhile. False, as for
// a target that did not answer, once the drag is given up.
bool pumpUntil(State& s, std::chrono::milliseconds patience, const std::function<bool()>& done) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point began = Clock::now();
  Clock::duration madeBefore = s.makingTime;
  for (std::chrono::milliseconds wait(0);;) {
    pumpAfterWaiting(s, wait);
    if (dragGivenUp(s)) return false;
    if (done()) return true;
    Clock::time_point deadline = began + patience + (s.makingTime - madeBefore);
    if (s.releasedAt != Clock::time_point{})
      deadline = std::min(deadline, s.releasedAt + kDropBound + (s.makingTime - s.makingTimeAtRelease));
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    wait = std::min(left, std::chrono::milliseconds(50));
  }
}

// Whether a pixel of the drag image (premultiplied ARGB) shows; an
// opaque image's alpha is not looked at.
bool pixelShows(const DragImagePixels& image, uint32_t pixel) {
  return image.flags == kDragOpaqueTranslucency || pixel >> 24 >= kShownAlpha;
}

// The drag image as the pixels of a 24-bit TrueColor picture: the colours
// of the pixels that show at full strength, the backdrop elsewhere.
std::vector<uint32_t> imageColours(const DragImagePixels& image) {
  std::vector<uint32_t> out(image.pixels.size());
  for (size_t i = 0; i < out.size(); ++i) {
    uint32_t p = image.pixels[i], alpha = image.flags == kDragOpaqueTranslucency ? 255 : p >> 24, pixel = 0;
    for (int shift : {16, 8, 0}) {
      uint32_t channel = pixelShows(image, p) ? (p >> shift & 0xFF) * 255 / alpha : kImageBackdrop;
      pixel |= std::min(channel, 255u) << shift;
    }
    out[i] = pixel;
  }
  return out;
}

// The pixels that show as a bitmap in XCreateBitmapFromData's layout: rows
// padded to whole bytes, the leftmost pixel in a byte's lowest bit.
std::vector<char> imageMask(const DragImagePixels& image) {
  size_t rowBytes = (size_t(image.width) + 7) / 8;
  std::vector<char> mask(rowBytes * size_t(image.height), 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (pixelShows(image, image.pixels[size_t(y) * size_t(image.width) + size_t(x)]))
        mask[size_t(y) * rowBytes + size_t(x) / 8] = char(mask[size_t(y) * rowBytes + size_t(x) / 8] | 1 << (x % 8));
  return mask;
}

// Cuts the image window to the pixels that show, where the display can
// shape windows (without a compositor a window has no see-through pixels).
void shapeImageWindow(State& s, const DragImagePixels& image) {
  const X11ShapeLibrary* shape = X11ShapeEntries();
  int eventBase = 0, errorBase = 0;
  if (!shape || !shape->QueryExtension(s.display, &eventBase, &errorBase)) return;
  std::vector<char> bits = imageMask(image);
  Pixmap mask = xlib().CreateBitmapFromData(s.display, s.root, bits.data(), unsigned(image.width),
                                            unsigned(image.height));
  if (!mask) return;
  shape->CombineMask(s.display, s.image, ShapeBounding, 0, 0, mask, ShapeSet);
  xlib().FreePixmap(s.display, mask);
}

// A window without decorations that shows the drag image.
void makeImageWindow(State& s, const DragImagePixels& image) {
  int screen = xlib().DefaultScreen(s.display);
  if (image.pixels.empty() || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height) || xlib().DefaultDepth(s.display, screen) != 24)
    return;
  std::vector<uint32_t> pixels = imageColours(image);
  XImage* picture = xlib().CreateImage(s.display, xlib().DefaultVisual(s.display, screen), 24, ZPixmap, 0,
                                       reinterpret_cast<char*>(pixels.data()), unsigned(image.width),
                                       unsigned(image.height), 32, 0);
  if (!picture) return;
  s.picture = xlib().CreatePixmap(s.display, s.root, unsigned(image.width), unsigned(image.height), 24);
  GC gc = xlib().CreateGC(s.display, s.picture, 0, nullptr);
  xlib().PutImage(s.display, s.picture, gc, picture, 0, 0, 0, 0, unsigned(image.width), unsigned(image.height));
  xlib().FreeGC(s.display, gc);
  picture->data = nullptr;  // the vector's
  xlib().Free(picture);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixmap = s.picture;
  s.image = xlib().CreateWindow(s.display, s.root, -image.width, -image.height, unsigned(image.width),
                                unsigned(image.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixmap, &attributes);
  shapeImageWindow(s, image);
  s.imageLeft = image.offset.h;
  s.imageTop = image.offset.v;
  xlib().MapRaised(s.display, s.image);
}

}  // namespace

// A lost display's connection is left to the end of the process. The trap's
// wait for the server's last answers may be cut after a quit signal
// (X11ConnectionWatch.h), so the connection is watched until then.
XdndSource::State::~State() {
  if (!display) return;
  X11DisplayCall call;
  if (!X11DisplayLost()) {
    if (image) xlib().DestroyWindow(display, image);
    if (picture) xlib().FreePixmap(display, picture);
    if (source) xlib().DestroyWindow(display, source);
  }
  errors.reset();
  UnwatchX11Connection(display);
  if (!X11DisplayLost()) xlib().CloseDisplay(display);
}

std::unique_ptr<XdndSource> XdndSource::Start(const DragImagePixels& image, FileMaker makeFiles) {
  if (!X11Entries() || X11DisplayLost()) return nullptr;
  auto state = std::make_unique<State>();
  state->display = xlib().OpenDisplay(nullptr);
  if (!state->display) return nullptr;
  WatchX11Connection(state->display);
  State& s = *state;
  X11DisplayCall call;
  s.errors = std::make_unique<X11ErrorTrap>(s.display);
  s.makeFiles = std::move(makeFiles);
  s.root = xlib().DefaultRootWindow(s.display);
  s.source = xlib().CreateWindow(s.display, s.root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
  xlib().SetSelectionOwner(s.display, s.atom("XdndSelection"), s.source, CurrentTime);
  makeImageWindow(s, image);
  xlib().Flush(s.display);
  return std::unique_ptr<XdndSource>(new XdndSource(std::move(state)));
}

XdndSource::XdndSource(std::unique_ptr<State> state) : state_(std::move(state)) {}
XdndSource::~XdndSource() = default;

void XdndSource::moved(bool overOwnWindow) {
  if (X11DisplayLost()) return;
  X11DisplayCall call;
  State& s = *state_;
  bool buttonDown = false;
  if (!pointer(&s.x, &s.y, &buttonDown)) return;
  if (s.image) xlib().MoveWindow(s.display, s.image, s.x + s.imageLeft, s.y + s.imageTop);
  long version = 0;
  Window deliverTo = 0;
  Window target = overOwnWindow ? 0 : targetAt(s, s.x, s.y, &version, &deliverTo);
  if (target != s.target) enterTarget(s, target, deliverTo, version);
  askWhereThePointerIs(s);
  pump(s);
}

bool XdndSource::pointer(int* x, int* y, bool* buttonDown) {
  if (X11DisplayLost()) return false;
  X11DisplayCall call;
  State& s = *state_;
  Window rootReturn = 0, child = 0;
  int windowX = 0, windowY = 0;
  unsigned buttons = 0;
  if (!xlib().QueryPointer(s.display, s.root, &rootReturn, &child, x, y, &windowX, &windowY, &buttons)) return false;
  *buttonDown = (buttons & Button1Mask) != 0;
  return true;
}

void XdndSource::rest(std::chrono::milliseconds longest) {
  X11DisplayCall call;
  pumpAfterWaiting(*state_, longest);
}

void XdndSource::follow() {
  if (X11DisplayLost()) return;
  X11DisplayCall call;
  State& s = *state_;
  int x = 0, y = 0;
  bool buttonDown = false;
  // After the release the drop stays where it was.
  if (pointer(&x, &y, &buttonDown) && buttonDown && (x != s.x || y != s.y)) moved(false);
  else pump(s);
}

bool XdndSource::targetTakes() const { return state_->target && state_->accepted; }

XdndSource::Answer XdndSource::targetAccepts() {
  if (X11DisplayLost()) return Answer::silent;
  X11DisplayCall call;
  State& s = *state_;
  auto settled = [&s] { return !s.awaitingStatus && !s.positionPending; };
  if (!s.target) return Answer::noTarget;
  if (!pumpUntil(s, kStatusWait, settled)) return Answer::silent;
  if (!s.target) return Answer::noTarget;
  // The answer in hand may be older than the files the target read since
  // (file managers refuse until they have read them): where the drop is
  // asks once more.
  sendPosition(s);
  if (!pumpUntil(s, kStatusWait, settled)) return Answer::silent;
  return s.accepted ? Answer::takes : Answer::refuses;
}

namespace {

// Drops once more, offering the list of files alone, on a target that
// finished a drop without asking for the files: the desktop's Qt file
// managers accept a drag whatever it offers and take only the list, and
// not while the direct save is offered beside it. The target hears a new
// drag enter where the drop was, and a drop there once it takes it, within
// the drop's bound.
void dropListAlone(State& s) {
  s.finished = s.finishedWell = false;
  s.offersList = s.offeredAgain = s.listAlone = true;
  sendEnter(s);
  sendPosition(s);
  if (!pumpUntil(s, kStatusWait, [&s] { return !s.awaitingStatus; }) || !s.accepted) return;
  sendMessage(s, "XdndDrop", 0, CurrentTime, 0, 0);
  pumpUntil(s, kDropBound, [&s] { return s.finished; });
}

}  // namespace

void XdndSource::released() {
  State& s = *state_;
  s.releasedAt = std::chrono::steady_clock::now();
  s.makingTimeAtRelease = s.makingTime;
  if (X11DisplayLost() || !s.image) return;
  X11DisplayCall call;
  xlib().UnmapWindow(s.display, s.image);
  xlib().Flush(s.display);
}

bool XdndSource::givenUp() const { return state_->givenUp; }

XdndSource::Dropped XdndSource::drop() {
  if (X11DisplayLost()) return Dropped::refused;
  X11DisplayCall call;
  State& s = *state_;
  if (!s.target || !filesMade(s)) return Dropped::refused;
  // The name proposed for a direct save, with its NUL: some targets read
  // it as a C string.
  std::string name = fs::path(s.files.front()).filename().string();
  xlib().ChangeProperty(s.display, s.source, s.atom("XdndDirectSave0"), s.atom("text/plain"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(name.c_str()), int(name.size() + 1));
  sendMessage(s, "XdndDrop", 0, CurrentTime, 0, 0);
  s.dropped = true;
  pumpUntil(s, kDropBound, [&s] { return s.finished; });
  if (s.finished && !s.askedForFiles && !dragGivenUp(s)) dropListAlone(s);
  s.dropped = false;
  xlib().Flush(s.display);
  s.target = 0;
  // A target may say it finished well when the file never came to it (it
  // named no place for the direct save, and read no list).
  if (s.savedDirectly) return Dropped::arrived;
  if (!s.finished || !s.finishedWell) return Dropped::refused;
  return s.listGiven ? Dropped::arrived : Dropped::nothingArrived;
}

void XdndSource::releaseButtonIn(unsigned long window) {
  if (X11DisplayLost()) return;
  X11DisplayCall call;
  State& s = *state_;
  bool buttonDown = true;
  if (!window || !pointer(&s.x, &s.y, &buttonDown) || buttonDown) return;
  int localX = 0, localY = 0;
  Window child = 0;
  xlib().TranslateCoordinates(s.display, s.root, window, s.x, s.y, &localX, &localY, &child);
  XEvent release{};
  release.xbutton.type = ButtonRelease;
  release.xbutton.window = window;
  release.xbutton.root = s.root;
  release.xbutton.x = localX;
  release.xbutton.y = localY;
  release.xbutton.x_root = s.x;
  release.xbutton.y_root = s.y;
  release.xbutton.state = Button1Mask;
  release.xbutton.button = Button1;
  release.xbutton.same_screen = True;
  xlib().SendEvent(s.display, window, False, ButtonReleaseMask, &release);
  xlib().Flush(s.display);
}

void XdndSource::ended() {
  if (X11DisplayLost()) return;
  X11DisplayCall call;
  State& s = *state_;
  if (s.image) xlib().DestroyWindow(s.display, s.image);
  if (s.picture) xlib().FreePixmap(s.display, s.picture);
  s.image = 0;
  s.picture = 0;
  s.target = 0;
  xlib().Flush(s.display);
}

void XdndSource::cancel() {
  if (X11DisplayLost()) return;
  X11DisplayCall call;
  State& s = *state_;
  enterTarget(s, 0, 0, 0);
  xlib().Flush(s.display);
}
