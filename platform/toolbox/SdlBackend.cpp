#include "platform/toolbox/SdlBackend.h"

#include <chrono>
#include <cmath>
#include <map>

#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/SdlLibrary.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/WindowDrawing.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

namespace {

struct ScreenWindow {
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;
  int width, height;
};

std::map<WindowRef, ScreenWindow>* shown = nullptr;

// The library's entries, once MakeSdlBackend has found them.
const SdlLibrary& sdl() { return *SdlEntries(); }

UInt32 modifiers() {
  SDL_Keymod mod = sdl().GetModState();
  UInt32 bits = 0;
  if (mod & KMOD_SHIFT) bits |= shiftKey;
  if (mod & KMOD_ALT) bits |= optionKey;
  if (mod & KMOD_CTRL) bits |= controlKey;
  if (mod & KMOD_GUI) bits |= cmdKey;
  return bits;
}

UInt16 keyOf(SDL_Keycode key) {
  switch (key) {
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
    default: return 0;
  }
}

class SdlBackend : public InputBackend {
 public:
  SdlBackend() : start_(std::chrono::steady_clock::now()) {
    shown = &windows_;
    sdl().StartTextInput();
  }
  ~SdlBackend() override {
    for (auto& [window, screen] : windows_) destroy(screen);
    shown = nullptr;
    for (SDL_Cursor* cursor : cursors_) sdl().FreeCursor(cursor);
    sdl().Quit();
  }

  EventTime now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  bool ended() const override { return false; }
  bool drawsContinuously() const override { return true; }

  bool wait(EventTime deadline, RawInput* input) override {
    for (;;) {
      int timeout = deadline < 0 ? 100 : int(std::max(0.0, std::ceil((deadline - now()) * 1000)));
      SDL_Event event;
      if (sdl().WaitEventTimeout(&event, std::min(timeout, 100))) {
        if (translate(event, input)) return true;
        continue;
      }
      if (deadline >= 0 && now() >= deadline) return false;
    }
  }

  bool poll(RawInput* input) override {
    SDL_Event event;
    while (sdl().PollEvent(&event))
      if (translate(event, input)) return true;
    return false;
  }

  void windowShown(WindowRef window) override {
    auto found = windows_.find(window);
    if (found != windows_.end() && sameSize(found->second, window)) {
      sdl().SetWindowPosition(found->second.window, int(window->bounds.origin.x), int(window->bounds.origin.y));
      sdl().SetWindowTitle(found->second.window, window->title.c_str());
      sdl().ShowWindow(found->second.window);
      return;
    }
    if (found != windows_.end()) {
      destroy(found->second);
      windows_.erase(found);
    }
    create(window);
  }

  void windowHidden(WindowRef window) override {
    auto found = windows_.find(window);
    if (found == windows_.end()) return;
    destroy(found->second);
    windows_.erase(found);
  }

  void windowDrawn(WindowRef window) override {
    auto found = windows_.find(window);
    if (found == windows_.end()) return;
    int width, height, rowBytes;
    const uint8_t* pixels = WindowCanvasPixels(window, &width, &height, &rowBytes);
    ScreenWindow& screen = found->second;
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
    SDL_Cursor* made = sdl().CreateSystemCursor(system);
    if (!made) return;
    sdl().SetCursor(made);
    cursors_.push_back(made);
  }

 private:
  std::chrono::steady_clock::time_point start_;
  std::map<WindowRef, ScreenWindow> windows_;
  std::vector<SDL_Cursor*> cursors_;

  static bool sameSize(const ScreenWindow& screen, WindowRef window) {
    return screen.width == int(window->bounds.size.width) && screen.height == int(window->bounds.size.height);
  }

  void create(WindowRef window) {
    int width = int(window->bounds.size.width), height = int(window->bounds.size.height);
    SDL_Window* made = sdl().CreateWindow(window->title.c_str(), int(window->bounds.origin.x),
                                        int(window->bounds.origin.y), width, height, SDL_WINDOW_SHOWN);
    if (!made) return;
    SDL_Renderer* renderer = sdl().CreateRenderer(made, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture = renderer ? sdl().CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, width, height)
                                    : nullptr;
    windows_[window] = ScreenWindow{made, renderer, texture, width, height};
    window->needsDraw = true;
  }

  static void destroy(ScreenWindow& screen) {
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
      case SDL_KEYDOWN:
        if (UInt16 key = keyOf(event.key.keysym.sym)) {
          *input = RawInput{RawInput::Kind::key, {}, modifiers(), key, "", nullptr};
          return true;
        }
        return false;
      case SDL_WINDOWEVENT:
        return windowEvent(event.window, input);
      case SDL_DROPFILE:
        return fileDrop(event.drop, input);
      default:
        return false;
    }
  }

  // A file dropped from the desktop lands where the mouse is.
  static bool fileDrop(const SDL_DropEvent& event, RawInput* input) {
    if (!event.file) return false;
    int x = 0, y = 0;
    sdl().GetGlobalMouseState(&x, &y);
    *input = RawInput{RawInput::Kind::fileDropped, HIPoint{CGFloat(x), CGFloat(y)}, modifiers(), 0, event.file, nullptr};
    sdl().free(event.file);
    return true;
  }

  bool windowEvent(const SDL_WindowEvent& event, RawInput* input) {
    WindowRef window = toolboxWindow(event.windowID);
    if (!window) return false;
    if (event.event == SDL_WINDOWEVENT_CLOSE) {
      *input = RawInput{RawInput::Kind::closeWindow, {}, 0, 0, "", window};
      return true;
    }
    if (event.event == SDL_WINDOWEVENT_EXPOSED) windowDrawn(window);
    if (event.event == SDL_WINDOWEVENT_MOVED)
      window->bounds.origin = HIPoint{CGFloat(event.data1), CGFloat(event.data2)};
    return false;
  }
};

}  // namespace

std::unique_ptr<InputBackend> MakeSdlBackend(std::string* error) {
  if (!SdlEntries()) {
    *error = "no display for the dialog: the SDL2 library cannot be loaded";
    return nullptr;
  }
  if (sdl().Init(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no display for the dialog: ") + sdl().GetError();
    return nullptr;
  }
  return std::make_unique<SdlBackend>();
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
