#include "platform/toolbox/SdlBackend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/SdlLibrary.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/WindowDrawing.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"
#include "platform/toolbox/X11ConnectionWatch.h"
#include "platform/toolbox/X11Errors.h"
#include "platform/toolbox/X11WindowHints.h"
#include "platform/toolbox/XdndTarget.h"

namespace {

struct ScreenWindow {
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;
  int width, height;             // the texture's, the window canvas's size
  int shownWidth, shownHeight;  // the size last given to the screen or reported by it
};

// Room left around a window for the desktop's frame (title bar, borders)
// when a window is fitted to the screen's usable area.
constexpr int kFrameAllowanceWidth = 16, kFrameAllowanceHeight = 48;

// Milliseconds between polls while waiting for input.
constexpr int kPollRest = 8;

std::map<WindowRef, ScreenWindow>* shown = nullptr;

// The library's entries, once MakeSdlBackend has found them.
const SdlLibrary& sdl() { return *SdlEntries(); }

// The modifier keys as of the last key event taken from the queue. The
// library's own state is that of the newest event it has read, which may
// lie past a queued click (a Shift released right after the click), so the
// keys' own events are followed in queue order (the library sends key
// events for the modifiers when the focus leaves and returns); until the
// first one comes, the library's state stands.
SDL_Keymod keysAsQueued = KMOD_NONE;
bool keysFollowed = false;

void followKeys(const SDL_KeyboardEvent& event) {
  keysAsQueued = SDL_Keymod(event.keysym.mod);
  keysFollowed = true;
}

UInt32 modifiers() {
  SDL_Keymod mod = keysFollowed ? keysAsQueued : sdl().GetModState();
  UInt32 bits = 0;
  // Desktops take Alt-click for moving windows: Shift stands for the option
  // key as well.
  if (mod & KMOD_SHIFT) bits |= shiftKey | optionKey;
  if (mod & KMOD_ALT) bits |= optionKey;
  if (mod & KMOD_CTRL) bits |= controlKey;
  if (mod & KMOD_GUI) bits |= cmdKey;
  return bits;
}

// The key a key press stands for; 0 for keys that only type (their text
// comes as text input) and for chords the toolkit does not take. Control-A
// types nothing: it comes as the key 'a' with the control key down.
UInt16 keyOf(const SDL_Keysym& pressed) {
  if (pressed.sym == SDLK_a && (pressed.mod & KMOD_CTRL)) return 'a';
  switch (pressed.sym) {
    case SDLK_RETURN: return kReturnCharCode;
    case SDLK_KP_ENTER: return kEnterCharCode;
    case SDLK_ESCAPE: return kEscapeCharCode;
    case SDLK_TAB: return kTabCharCode;
    case SDLK_BACKSPACE: return kBackspaceCharCode;
    case SDLK_DELETE: return kDeleteCharCode;
    case SDLK_LEFT: return kLeftArrowCharCode;
    case SDLK_RIGHT: return kRightArrowCharCode;
    case SDLK_UP: return kUpArrowCharCode;
    case SDLK_DOWN: return kDownArrowCharCode;
    case SDLK_HOME: return kHomeCharCode;
    case SDLK_END: return kEndCharCode;
    case SDLK_PAGEUP: return kPageUpCharCode;
    case SDLK_PAGEDOWN: return kPageDownCharCode;
    default: return 0;
  }
}

// The window a new window opens over: a sheet's parent, else the front
// window on the screen.
WindowRef openedOver(WindowRef window, const std::map<WindowRef, ScreenWindow>& onScreen) {
  if (window->sheetParent && onScreen.contains(window->sheetParent)) return window->sheetParent;
  for (WindowRef other : WindowList())
    if (other != window && other->visible && onScreen.contains(other)) return other;
  return nullptr;
}

class SdlBackend : public InputBackend {
 public:
  explicit SdlBackend(bool onX11) : start_(std::chrono::steady_clock::now()), onX11_(onX11) {
    shown = &windows_;
    sdl().StartTextInput();
  }
  // A lost display is left as it is: its connections end with the process.
  ~SdlBackend() override {
    X11DisplayCall call;
    if (!X11DisplayLost())
      for (auto& [window, screen] : windows_) destroy(screen);
    xdnd_.reset();
    shown = nullptr;
    if (windowsDisplay_) UnwatchX11Connection(windowsDisplay_);
    if (X11DisplayLost()) return;
    for (SDL_Cursor* cursor : cursors_) sdl().FreeCursor(cursor);
    sdl().Quit();
    // SDL2 put back the handler it found, Xlib's, which ends the process.
    if (onX11_) KeepX11ErrorsFromEndingTheProgram();
  }

  EventTime now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  bool ended() const override { return false; }
  bool drawsContinuously() const override { return true; }

  // Polls, resting a moment between polls: SDL's own waiting wakes itself
  // through a second display connection, and that wake-up can reach the X
  // server after a window it names is gone, which ends the program.
  bool wait(EventTime deadline, RawInput* input) override {
    if (takePending(input)) return true;
    for (;;) {
      if (ToolboxQuitRequested()) return false;
      if (readScreen(input)) return true;
      if (deadline >= 0 && now() >= deadline) return false;
      int rest = deadline < 0 ? kPollRest : int(std::ceil((deadline - now()) * 1000));
      sdl().Delay(Uint32(std::clamp(rest, 1, kPollRest)));
    }
  }

  bool poll(RawInput* input) override { return takePending(input) || readScreen(input); }

  void windowShown(WindowRef window) override {
    if (X11DisplayLost()) return;
    X11DisplayCall call;
    auto found = windows_.find(window);
    if (found == windows_.end()) {
      create(window);
      return;
    }
    // A size the toolkit gave the window goes to the screen; one the desktop
    // reported is there already (and may be older than the desktop's own).
    ScreenWindow& screen = found->second;
    int width = int(window->bounds.size.width), height = int(window->bounds.size.height);
    if (width != screen.shownWidth || height != screen.shownHeight) {
      sdl().SetWindowSize(screen.window, width, height);
      screen.shownWidth = width;
      screen.shownHeight = height;
    }
    sdl().SetWindowTitle(screen.window, window->title.c_str());
    sdl().ShowWindow(screen.window);
  }

  void windowRaised(WindowRef window) override {
    if (X11DisplayLost()) return;
    X11DisplayCall call;
    auto found = windows_.find(window);
    if (found != windows_.end()) sdl().RaiseWindow(found->second.window);
  }

  void windowHidden(WindowRef window) override {
    auto found = windows_.find(window);
    if (found == windows_.end()) return;
    X11DisplayCall call;
    if (!X11DisplayLost()) destroy(found->second);
    windows_.erase(found);
  }

  void windowDrawn(WindowRef window) override {
    if (X11DisplayLost()) return;
    X11DisplayCall call;
    auto found = windows_.find(window);
    if (found == windows_.end()) return;
    int width, height, rowBytes;
    const uint8_t* pixels = WindowCanvasPixels(window, &width, &height, &rowBytes);
    ScreenWindow& screen = found->second;
    if (!fitTexture(&screen, width, height)) return;
    sdl().UpdateTexture(screen.texture, nullptr, pixels, rowBytes);
    sdl().RenderClear(screen.renderer);
    sdl().RenderCopy(screen.renderer, screen.texture, nullptr, nullptr);
    sdl().RenderPresent(screen.renderer);
  }

  void cursorChanged(ThemeCursor cursor) override {
    SDL_SystemCursor system = cursor == kThemePointingHandCursor   ? SDL_SYSTEM_CURSOR_HAND
                              : cursor == kThemeClosedHandCursor   ? SDL_SYSTEM_CURSOR_SIZEALL
                              : cursor == kThemeNotAllowedCursor   ? SDL_SYSTEM_CURSOR_NO
                                                                   : SDL_SYSTEM_CURSOR_ARROW;
    if (X11DisplayLost()) return;
    X11DisplayCall call;
    SDL_Cursor* made = sdl().CreateSystemCursor(system);
    if (!made) return;
    sdl().SetCursor(made);
    cursors_.push_back(made);
  }

  void dragAnswered(bool takes) override {
    if (X11DisplayLost()) return;
    X11DisplayCall call;
    if (xdnd_) xdnd_->answer(takes);
  }

 private:
  std::chrono::steady_clock::time_point start_;
  bool onX11_;  // the handler of X errors was installed for SDL2's connection
  std::map<WindowRef, ScreenWindow> windows_;
  std::vector<SDL_Cursor*> cursors_;

  std::deque<RawInput> pending_;  // input the back end made itself
  // Drags from other programs, once the first window is on an X display.
  std::unique_ptr<XdndTarget> xdnd_;
  bool xdndTried_ = false;
  Display* windowsDisplay_ = nullptr;  // SDL's connection, watched once a window is on it

  // Input the screen has now, from SDL and from drags of other programs;
  // none once the display is lost.
  bool readScreen(RawInput* input) {
    if (X11DisplayLost()) return false;
    X11DisplayCall call;
    SDL_Event event;
    while (sdl().PollEvent(&event))
      if (translate(event, input)) return true;
    return xdnd_ && xdnd_->next(input);
  }

  bool takePending(RawInput* input) {
    if (pending_.empty()) return false;
    *input = pending_.front();
    pending_.pop_front();
    return true;
  }

  // The texture a window's canvas is copied into, remade at the canvas's size.
  static bool fitTexture(ScreenWindow* screen, int width, int height) {
    if (screen->texture && screen->width == width && screen->height == height) return true;
    if (screen->texture) sdl().DestroyTexture(screen->texture);
    screen->texture = screen->renderer ? sdl().CreateTexture(screen->renderer, SDL_PIXELFORMAT_ARGB8888,
                                                             SDL_TEXTUREACCESS_STREAMING, width, height)
                                       : nullptr;
    screen->width = width;
    screen->height = height;
    return screen->texture != nullptr;
  }

  // The screen's usable area (less a panel); the whole first display when
  // the desktop does not say.
  static SDL_Rect usableArea() {
    SDL_Rect usable{0, 0, kToolboxScreenWidth, kToolboxScreenHeight};
    sdl().GetDisplayUsableBounds(0, &usable);
    return usable;
  }

  // A resizable window's size within the usable area, never below its
  // minimum; other windows keep theirs.
  static void fitToScreen(WindowRef window, const SDL_Rect& usable, int* width, int* height) {
    if (!(window->attributes & kWindowResizableAttribute)) return;
    *width = std::max(int(window->minSize.width), std::min(*width, usable.w - kFrameAllowanceWidth));
    *height = std::max(int(window->minSize.height), std::min(*height, usable.h - kFrameAllowanceHeight));
  }

  // Where a window's frame goes: centred on the window it opens over (a
  // third of the way down), else in the usable area, within it.
  SDL_Point placement(WindowRef parent, const SDL_Rect& usable, int width, int height) {
    SDL_Rect over = usable;
    if (parent) {
      sdl().GetWindowPosition(windows_[parent].window, &over.x, &over.y);
      sdl().GetWindowSize(windows_[parent].window, &over.w, &over.h);
    }
    int x = over.x + (over.w - width) / 2;
    int y = over.y + (parent ? (over.h - height) / 3 : (over.h - height - kFrameAllowanceHeight) / 2);
    x = std::clamp(x, usable.x, std::max(usable.x, usable.x + usable.w - width - kFrameAllowanceWidth));
    y = std::clamp(y, usable.y, std::max(usable.y, usable.y + usable.h - height - kFrameAllowanceHeight));
    return SDL_Point{x, y};
  }

  // A new screen window: a window opened over another is its modal dialog,
  // a resizable one keeps its minimum size.
  void create(WindowRef window) {
    int width = int(window->bounds.size.width), height = int(window->bounds.size.height);
    bool resizable = window->attributes & kWindowResizableAttribute;
    SDL_Rect usable = usableArea();
    fitToScreen(window, usable, &width, &height);
    WindowRef parent = openedOver(window, windows_);
    SDL_Point at = placement(parent, usable, width, height);
    SDL_Window* made = sdl().CreateWindow(window->title.c_str(), at.x, at.y, width, height,
                                          SDL_WINDOW_HIDDEN | (resizable ? SDL_WINDOW_RESIZABLE : 0));
    if (!made) return;
    // The renderer may make the window anew (for its drawing surface), so
    // the window is marked after it.
    SDL_Renderer* renderer = sdl().CreateRenderer(made, -1, SDL_RENDERER_SOFTWARE);
    if (parent) {
      sdl().SetWindowModalFor(made, windows_[parent].window);
      MarkScreenWindowAsModalDialog(made);
    }
    acceptDrops(made);
    windows_[window] = ScreenWindow{made, renderer, nullptr, 0, 0, width, height};
    sdl().ShowWindow(made);
    // Size hints given before the window is mapped are not kept.
    if (resizable && window->minSize.width > 0 && window->minSize.height > 0)
      sdl().SetWindowMinimumSize(made, int(window->minSize.width), int(window->minSize.height));
    window->bounds.origin = HIPoint{CGFloat(at.x), CGFloat(at.y)};
    window->needsDraw = true;
    if (width != int(window->bounds.size.width) || height != int(window->bounds.size.height))
      pending_.push_back(resized(window, width, height));
  }

  // The window takes drops from other programs (on X11 only; the drag
  // protocol is ours, not SDL's: MakeSdlBackend turns SDL's off).
  void acceptDrops(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl().GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    if (!xdndTried_) {
      if (WatchX11Connection(info.info.x11.display)) windowsDisplay_ = info.info.x11.display;
      xdnd_ = XdndTarget::Start(info.info.x11.display);
    }
    xdndTried_ = true;
    if (xdnd_) xdnd_->acceptDropsOn(info.info.x11.window);
  }

  static RawInput resized(WindowRef window, int width, int height) {
    RawInput input{RawInput::Kind::windowResized, {}, 0, 0, "", window};
    input.size = HISize{CGFloat(width), CGFloat(height)};
    return input;
  }

  // The window's withdrawal waits for the server, a wait that a quit signal
  // cuts when the server does not answer; SDL's own waits, which a lost
  // display turns into endless loops, are then not entered: the window is
  // left to the end of the process.
  static void destroy(ScreenWindow& screen) {
    WithdrawScreenWindow(screen.window);
    if (X11DisplayLost()) return;
    if (screen.texture) sdl().DestroyTexture(screen.texture);
    if (screen.renderer) sdl().DestroyRenderer(screen.renderer);
    sdl().DestroyWindow(screen.window);
  }

  WindowRef toolboxWindow(Uint32 windowID) {
    for (auto& [window, screen] : windows_)
      if (sdl().GetWindowID(screen.window) == windowID) return window;
    return nullptr;
  }

  RawInput mouse(RawInput::Kind kind, Uint32 windowID, int x, int y) {
    WindowRef window = toolboxWindow(windowID);
    HIPoint where{CGFloat(x), CGFloat(y)};
    if (window) {
      int wx = 0, wy = 0;
      sdl().GetWindowPosition(windows_[window].window, &wx, &wy);
      window->bounds.origin = HIPoint{CGFloat(wx), CGFloat(wy)};
      where = HIPoint{CGFloat(wx + x), CGFloat(wy + y)};
    }
    return RawInput{kind, where, modifiers(), 0, "", nullptr};
  }

  bool translate(const SDL_Event& event, RawInput* input) {
    switch (event.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT) return false;
        *input = mouse(event.type == SDL_MOUSEBUTTONDOWN ? RawInput::Kind::mouseDown : RawInput::Kind::mouseUp,
                       event.button.windowID, event.button.x, event.button.y);
        return true;
      case SDL_MOUSEMOTION:
        *input = mouse(RawInput::Kind::mouseMove, event.motion.windowID, event.motion.x, event.motion.y);
        return true;
      case SDL_MOUSEWHEEL:
        *input = RawInput{RawInput::Kind::scroll, {}, modifiers(), 0, "", nullptr};
        input->lines = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        return input->lines != 0;
      case SDL_TEXTINPUT:
        *input = RawInput{RawInput::Kind::text, {}, modifiers(), 0, event.text.text, nullptr};
        return true;
      case SDL_KEYUP:
        followKeys(event.key);
        return false;
      case SDL_KEYDOWN:
        followKeys(event.key);
        if (UInt16 key = keyOf(event.key.keysym)) {
          *input = RawInput{RawInput::Kind::key, {}, modifiers(), key, "", nullptr};
          return true;
        }
        return false;
      case SDL_WINDOWEVENT:
        return windowEvent(event.window, input);
      case SDL_QUIT:
        ToolboxRequestQuit();
        return false;
      default:
        return false;
    }
  }

  bool windowEvent(const SDL_WindowEvent& event, RawInput* input) {
    WindowRef window = toolboxWindow(event.windowID);
    if (!window) return false;
    if (event.event == SDL_WINDOWEVENT_CLOSE) {
      *input = RawInput{RawInput::Kind::closeWindow, {}, 0, 0, "", window};
      return true;
    }
    if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      windows_[window].shownWidth = event.data1;
      windows_[window].shownHeight = event.data2;
      *input = resized(window, event.data1, event.data2);
      return true;
    }
    if (event.event == SDL_WINDOWEVENT_EXPOSED) windowDrawn(window);
    if (event.event == SDL_WINDOWEVENT_MOVED)
      window->bounds.origin = HIPoint{CGFloat(event.data1), CGFloat(event.data2)};
    return false;
  }
};

// SDL's video drivers that show no window on any screen.
bool drawsNowhere(const char* driver) {
  if (!driver) return true;
  for (const char* invisible : {"offscreen", "dummy", "evdev"})
    if (std::strcmp(driver, invisible) == 0) return true;
  return false;
}

// " (DISPLAY=:1)", naming the display the environment asked for.
std::string namedDisplay() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(variable); value && *value)
      return std::string(" (") + variable + "=" + value + ")";
  return "";
}

}  // namespace

std::unique_ptr<InputBackend> MakeSdlBackend(std::string* error) {
  if (!SdlEntries()) {
    *error = "no display for the dialog: the SDL2 library cannot be loaded";
    return nullptr;
  }
  // The first press on a window that has not the focus reaches it, so a
  // drag can start there; quit signals are the host's (Toolbox.h), not SDL's.
  sdl().SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL's X11 driver waits for the display's answer to its connection
  // without a bound: a display that gives none (a stopped server) is waited
  // for first where a quit ends the wait.
  if (std::getenv("DISPLAY") && !X11DisplayAnswersBeforeQuit()) {
    *error = "no display for the dialog: the quit came before the desktop's display answered" + namedDisplay();
    return nullptr;
  }
  if (sdl().Init(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no display for the dialog: ") + sdl().GetError();
    return nullptr;
  }
  // When the desktop's display cannot be opened, SDL falls back to a driver
  // that draws nowhere: the dialog would wait for a user who cannot see it.
  if (drawsNowhere(sdl().GetCurrentVideoDriver())) {
    sdl().Quit();
    *error = "no display for the dialog: the desktop's display cannot be opened" + namedDisplay();
    return nullptr;
  }
  // SDL2's X11 driver installs a handler that ends the process on an error
  // (after putting back the screen's mode); no error another client causes
  // may end the dialog.
  const char* driver = sdl().GetCurrentVideoDriver();
  bool onX11 = driver && std::string(driver) == "x11" && KeepX11ErrorsFromEndingTheProgram();
  // Drops from other programs are the toolkit's (XdndTarget.h): SDL marks
  // no window as a drop target and reports no drop.
  for (Uint32 type : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE}) sdl().EventState(type, SDL_DISABLE);
  return std::make_unique<SdlBackend>(onX11);
}

bool SdlWindowPosition(WindowRef window, int* x, int* y) {
  if (!shown) return false;
  auto found = shown->find(window);
  if (found == shown->end()) return false;
  sdl().GetWindowPosition(found->second.window, x, y);
  return true;
}

SDL_Window* SdlScreenWindow(WindowRef window) {
  if (!shown) return nullptr;
  auto found = shown->find(window);
  return found == shown->end() ? nullptr : found->second.window;
}
