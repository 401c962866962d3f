#include "platform/toolbox/HeadlessBackend.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <sstream>

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/WindowDrawing.h"
#include "platform/toolbox/Windows.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/TerminalText.h"

namespace {

constexpr int kDragSteps = 4;

// The largest distance or item number a script may give: points stay well
// inside QuickDraw's 16-bit coordinates even after a window's origin and an
// item's centre are added.
constexpr double kMostScriptNumber = 16384;

bool usableScriptNumber(double value) { return std::isfinite(value) && std::fabs(value) <= kMostScriptNumber; }

// The longest path a script may hand a file dialog.
constexpr size_t kMostScriptPathBytes = 1023;

// Why a path a script line gives (what: "the path to choose", ...) cannot
// be used; empty when it can. missing says what an empty one lacks.
std::string pathProblem(const std::string& path, const std::string& what, const std::string& missing) {
  if (path.empty()) return missing;
  if (path[0] != '/') return what + " must be absolute";
  if (path.size() > kMostScriptPathBytes) return what + " must be at most 1023 bytes";
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return what + " holds a control character";
  return "";
}

// The rest of a line after its verb, without the spaces around it.
std::string restOfLine(std::istringstream& words) {
  std::string rest;
  std::getline(words >> std::ws, rest);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r' || rest.back() == '\t')) rest.pop_back();
  return rest;
}

bool isMouseVerb(const std::string& verb) {
  return verb == "click" || verb == "drag" || verb == "press" || verb == "move" || verb == "release";
}

// One scripted step: input at a time, a picture, or the desktop's folder
// under the mouse for drags that end outside the windows.
struct Step {
  EventTime time = 0;
  RawInput input;
  int item = 0;            // > 0: the point is the offset from this item's centre
  std::string picture;     // a screenshot step when not empty
  std::string dropFolder;  // a dropto step when not empty
  bool pause = false;      // the end of a wait that ends the script
};

const std::map<std::string, UInt16>& keysByName() {
  static const std::map<std::string, UInt16> keys{
      {"return", kReturnCharCode}, {"enter", kEnterCharCode},         {"escape", kEscapeCharCode},
      {"tab", kTabCharCode},       {"backspace", kBackspaceCharCode}, {"delete", kDeleteCharCode},
      {"left", kLeftArrowCharCode}, {"right", kRightArrowCharCode},   {"up", kUpArrowCharCode},
      {"down", kDownArrowCharCode}, {"space", kSpaceCharCode},        {"home", kHomeCharCode},
      {"end", kEndCharCode},       {"pageup", kPageUpCharCode},       {"pagedown", kPageDownCharCode},
      {"a", UInt16('a')}};
  return keys;
}

UInt32 modifierOf(const std::string& word) {
  if (word == "shift") return shiftKey;
  if (word == "option") return optionKey;
  if (word == "control") return controlKey;
  if (word == "command") return cmdKey;
  return 0;
}

bool isComponent(const std::vector<double>& numbers) {
  for (double n : numbers)
    if (!(n >= 0 && n <= 65535) || n != std::floor(n)) return false;
  return true;
}

RawInput colorInput(const std::vector<double>& rgb) {
  RawInput input{RawInput::Kind::colorChosen, {}, 0, 0, "", nullptr};
  input.color = RGBColor{UInt16(rgb[0]), UInt16(rgb[1]), UInt16(rgb[2])};
  return input;
}

class ScriptParser {
 public:
  bool parse(const std::string& script, std::deque<Step>* steps, std::string* error) {
    std::istringstream lines(script);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      problem_.clear();
      if (!parseLine(line, steps)) {
        *error = "dialog script line " + std::to_string(number) + ": cannot read '" + line + "'";
        if (!problem_.empty()) *error += ": " + problem_;
        return false;
      }
    }
    // A wait at the end still passes, so the timers due within it run
    // before the input ends.
    if (time_ > (steps->empty() ? 0 : steps->back().time)) {
      Step pause;
      pause.time = time_;
      pause.pause = true;
      steps->push_back(std::move(pause));
    }
    return true;
  }

 private:
  EventTime time_ = 0;
  std::string problem_;  // why the line being read is refused, when its words alone do not say

  Step mouse(RawInput::Kind kind, double x, double y, int item, UInt32 modifiers) {
    RawInput input{kind, HIPoint{CGFloat(x), CGFloat(y)}, modifiers, 0, "", nullptr};
    return Step{time_, input, item, "", ""};
  }

  // A screenshot step carries no input; its picture names the file.
  Step screenshot(const std::string& picture) {
    RawInput none{RawInput::Kind::mouseDown, HIPoint{0, 0}, 0, 0, "", nullptr};
    return Step{time_, none, 0, picture, ""};
  }

  void pressAndRelease(std::deque<Step>* steps, double x, double y, int item, UInt32 modifiers) {
    steps->push_back(mouse(RawInput::Kind::mouseDown, x, y, item, modifiers));
    steps->push_back(mouse(RawInput::Kind::mouseUp, x, y, item, modifiers));
  }

  void dragFromTo(std::deque<Step>* steps, double x, double y, double x2, double y2, int item, UInt32 modifiers) {
    steps->push_back(mouse(RawInput::Kind::mouseDown, x, y, item, modifiers));
    for (int i = 1; i <= kDragSteps; ++i)
      steps->push_back(mouse(RawInput::Kind::mouseMove, x + (x2 - x) * i / kDragSteps, y + (y2 - y) * i / kDragSteps,
                             item, modifiers));
    steps->push_back(mouse(RawInput::Kind::mouseUp, x2, y2, item, modifiers));
  }

  // "choose cancel", or "choose PATH" with the rest of the line as the path.
  bool chooseLine(std::istringstream& words, std::deque<Step>* steps) {
    std::string path = restOfLine(words);
    if (path == "cancel") {
      steps->push_back(Step{time_, RawInput{RawInput::Kind::fileCancelled, {}, 0, 0, "", nullptr}, 0, "", ""});
      return true;
    }
    problem_ = pathProblem(path, "the path to choose", "choose needs an absolute path or cancel");
    if (!problem_.empty()) return false;
    steps->push_back(Step{time_, RawInput{RawInput::Kind::fileChosen, {}, 0, 0, path, nullptr}, 0, "", ""});
    return true;
  }

  // "close TITLE": the rest of the line is the title of the window to close.
  bool closeLine(std::istringstream& words, std::deque<Step>* steps) {
    std::string title = restOfLine(words);
    if (title.empty()) {
      problem_ = "close needs the title of a window";
      return false;
    }
    steps->push_back(Step{time_, RawInput{RawInput::Kind::closeWindow, {}, 0, 0, title, nullptr}, 0, "", ""});
    return true;
  }

  // "dropto FOLDER": the rest of the line names the folder.
  bool dropToLine(std::istringstream& words, std::deque<Step>* steps) {
    std::string folder = restOfLine(words);
    problem_ = pathProblem(folder, "the folder to drop into", "dropto needs an absolute folder");
    if (!problem_.empty()) return false;
    RawInput none{RawInput::Kind::mouseMove, HIPoint{0, 0}, 0, 0, "", nullptr};
    steps->push_back(Step{time_, none, 0, "", folder});
    return true;
  }

  // "dropfile PATH X Y": the last two words are the point, the path what
  // lies before them.
  bool dropFileLine(std::istringstream& words, std::deque<Step>* steps) {
    std::string rest = restOfLine(words);
    size_t ySpace = rest.find_last_of(' ');
    size_t xSpace = ySpace == std::string::npos || ySpace == 0 ? std::string::npos : rest.find_last_of(' ', ySpace - 1);
    double point[2] = {};
    if (xSpace == std::string::npos || !wholeNumber(rest.substr(xSpace + 1, ySpace - xSpace - 1), &point[0]) ||
        !wholeNumber(rest.substr(ySpace + 1), &point[1])) {
      problem_ = "dropfile needs a path and a point X Y";
      return false;
    }
    if (!usableScriptNumber(point[0]) || !usableScriptNumber(point[1])) {
      problem_ = "points must be numbers from -16384 to 16384";
      return false;
    }
    std::string path = rest.substr(0, xSpace);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    problem_ = pathProblem(path, "the file to drop", "dropfile needs a path and a point X Y");
    if (!problem_.empty()) return false;
    RawInput drop{RawInput::Kind::fileDropped, HIPoint{CGFloat(point[0]), CGFloat(point[1])}, 0, 0, path, nullptr};
    steps->push_back(Step{time_, drop, 0, "", ""});
    return true;
  }

  static bool wholeNumber(const std::string& word, double* value) {
    char* end = nullptr;
    *value = std::strtod(word.c_str(), &end);
    return !word.empty() && end && *end == 0;
  }

  bool parseLine(const std::string& line, std::deque<Step>* steps) {
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') return true;
    if (verb == "type") {
      std::string text;
      std::getline(words >> std::ws, text);
      steps->push_back(Step{time_, RawInput{RawInput::Kind::text, {}, 0, 0, text, nullptr}, 0, "", ""});
      return true;
    }
    if (verb == "choose") return chooseLine(words, steps);
    if (verb == "close") return closeLine(words, steps);
    if (verb == "dropto") return dropToLine(words, steps);
    if (verb == "dropfile") return dropFileLine(words, steps);
    std::vector<std::string> rest;
    std::vector<double> numbers;
    UInt32 modifiers = 0;
    for (std::string word; words >> word;) {
      if (UInt32 bit = modifierOf(word)) modifiers |= bit;
      else rest.push_back(word);
    }
    for (const std::string& word : rest) {
      char* end = nullptr;
      double value = std::strtod(word.c_str(), &end);
      if (end && *end == 0) numbers.push_back(value);
    }
    bool allNumbers = numbers.size() == rest.size();
    if (isMouseVerb(verb) && !std::all_of(numbers.begin(), numbers.end(), usableScriptNumber)) {
      problem_ = "points and items must be numbers from -16384 to 16384";
      return false;
    }
    if (verb == "wait" && !std::all_of(numbers.begin(), numbers.end(), [](double v) { return std::isfinite(v); })) {
      problem_ = "the time to wait must be a finite number of seconds";
      return false;
    }
    if (verb == "wait" && numbers.size() == 1 && allNumbers && numbers[0] >= 0) time_ += numbers[0];
    else if (verb == "click" && allNumbers && numbers.size() == 1) pressAndRelease(steps, 0, 0, int(numbers[0]), modifiers);
    else if (verb == "click" && allNumbers && numbers.size() == 2) pressAndRelease(steps, numbers[0], numbers[1], 0, modifiers);
    else if (verb == "drag" && allNumbers && numbers.size() == 3)
      dragFromTo(steps, 0, 0, numbers[1], numbers[2], int(numbers[0]), modifiers);
    else if (verb == "drag" && allNumbers && numbers.size() == 4)
      dragFromTo(steps, numbers[0], numbers[1], numbers[2], numbers[3], 0, modifiers);
    else if ((verb == "press" || verb == "move" || verb == "release") && allNumbers && numbers.size() == 2)
      steps->push_back(mouse(verb == "press" ? RawInput::Kind::mouseDown
                             : verb == "move" ? RawInput::Kind::mouseMove
                                              : RawInput::Kind::mouseUp,
                             numbers[0], numbers[1], 0, modifiers));
    else if (verb == "key" && rest.size() == 1 && keysByName().count(rest[0]))
      steps->push_back(Step{time_, RawInput{RawInput::Kind::key, {}, modifiers, keysByName().at(rest[0]), "", nullptr}, 0, "", ""});
    else if (verb == "color" && rest.size() == 1 && rest[0] == "cancel")
      steps->push_back(Step{time_, RawInput{RawInput::Kind::colorCancelled, {}, 0, 0, "", nullptr}, 0, "", ""});
    else if (verb == "color" && allNumbers && numbers.size() == 3 && isComponent(numbers))
      steps->push_back(Step{time_, colorInput(numbers), 0, "", ""});
    else if (verb == "screenshot" && rest.size() == 1)
      steps->push_back(screenshot(rest[0]));
    else
      return false;
    return true;
  }
};

class HeadlessBackend : public InputBackend {
 public:
  explicit HeadlessBackend(std::deque<Step> steps) : steps_(std::move(steps)) {}

  EventTime now() override { return now_; }
  bool ended() const override { return steps_.empty(); }
  std::string folderUnderMouse() override { return dropFolder_; }

  // Pictures and drop folders are taken at their time like input, so a
  // timer that falls due while the script waits runs first: a screenshot
  // after a wait shows the window as the timers left it.
  bool wait(EventTime deadline, RawInput* input) override {
    while (!steps_.empty()) {
      if (timerComesFirst(steps_.front().time, deadline)) {
        now_ = std::max(now_, deadline);
        return false;
      }
      now_ = std::max(now_, steps_.front().time);
      if (!takeStillStep()) return take(input);
    }
    return false;
  }

  bool poll(RawInput* input) override {
    takeStillSteps();
    return !steps_.empty() && take(input);
  }

 private:
  std::deque<Step> steps_;
  EventTime now_ = 0;
  std::string dropFolder_;  // the last dropto line's folder

  // Whether a timer due at the deadline fires before a step at the given
  // time: the step lies beyond it, or at it once the script's time has to
  // move on to get there (a wait ends at a timer that falls due within it).
  bool timerComesFirst(EventTime stepTime, EventTime deadline) const {
    return deadline >= 0 && (stepTime > deadline || (stepTime == deadline && deadline > now_));
  }

  // Takes the first step when it carries no input (a picture, a drop
  // folder or the end of a last wait); false when it carries input.
  bool takeStillStep() {
    const Step& step = steps_.front();
    if (step.picture.empty() && step.dropFolder.empty() && !step.pause) return false;
    if (!step.dropFolder.empty()) dropFolder_ = step.dropFolder;
    else if (!step.picture.empty() && SaveWindowScreenshot(ActiveNonFloatingWindow(), step.picture.c_str()) != noErr)
      std::fprintf(stderr, "Kesmara: cannot write the screenshot %s\n", PrintableText(step.picture).c_str());
    steps_.pop_front();
    return true;
  }

  // Takes every still step at the front (a poll does not wait for time).
  void takeStillSteps() {
    while (!steps_.empty() && takeStillStep()) {
    }
  }

  bool take(RawInput* input) {
    Step step = steps_.front();
    steps_.pop_front();
    now_ = std::max(now_, step.time);
    *input = step.input;
    if (isMouse(step.input)) input->where = globalPoint(step);
    if (step.input.kind == RawInput::Kind::closeWindow) input->window = shownWindowTitled(step.input.text);
    return true;
  }

  // The front visible window of that title, found when its close is taken.
  static WindowRef shownWindowTitled(const std::string& title) {
    for (WindowRef window : WindowList())
      if (window->visible && window->title == title) return window;
    std::fprintf(stderr, "Kesmara: the dialog script closes \"%s\", but no such window is shown\n",
                 PrintableText(title).c_str());
    return nullptr;
  }

  static bool isMouse(const RawInput& input) {
    return input.kind == RawInput::Kind::mouseDown || input.kind == RawInput::Kind::mouseUp ||
           input.kind == RawInput::Kind::mouseMove || input.kind == RawInput::Kind::fileDropped;
  }

  // Script points are in the active window; items are found now.
  static HIPoint globalPoint(const Step& step) {
    WindowRef window = ActiveNonFloatingWindow();
    if (!window) return step.input.where;
    HIPoint point = step.input.where;
    ControlRef control = nullptr;
    ControlID id{FourCC("MVPP"), step.item};
    if (step.item > 0 && GetControlByID(window, &id, &control) == noErr) {
      HIPoint origin = ViewOriginInWindow(control);
      point.x += std::floor(origin.x + control->frame.size.width / 2);
      point.y += std::floor(origin.y + control->frame.size.height / 2);
    }
    return HIPoint{point.x + window->bounds.origin.x, point.y + window->bounds.origin.y};
  }
};

}  // namespace

std::unique_ptr<InputBackend> MakeHeadlessBackend(const std::string& script, std::string* error) {
  std::deque<Step> steps;
  if (!ScriptParser().parse(script, &steps, error)) return nullptr;
  return std::make_unique<HeadlessBackend>(std::move(steps));
}

std::vector<std::string> HeadlessKeyNames() {
  std::vector<std::string> names;
  for (const auto& [name, code] : keysByName()) names.push_back(name);
  return names;
}
