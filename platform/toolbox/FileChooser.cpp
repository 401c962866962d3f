#include "platform/toolbox/FileChooser.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/cf/CFString.h"
#include "platform/files/Sidecar.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/InputDispatch.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/TerminalText.h"
#include "platform/toolbox/Windows.h"

namespace fs = std::filesystem;

namespace {

// Items of the chooser window.
constexpr int kMessage = 1, kFolderText = 2, kNameField = 3, kUpButton = 4, kEarlierButton = 5, kLaterButton = 6,
              kFirstRow = 10;
constexpr int kRows = 12;

// The window's nib with its class ("%d": 11 for a sheet, 4 for a modal window).
const char kChooserNib[] = R"({"windows": {"chooser": {
  "class": %d, "title": "Kesmara", "size": [480, 440], "default": "ok", "cancel": "cancel",
  "controls": [
    {"kind": "static", "id": 1, "frame": [16, 12, 448, 16], "text": ""},
    {"kind": "static", "id": 2, "frame": [16, 34, 448, 16], "text": ""},
    %s
    {"kind": "static", "frame": [16, 356, 50, 16], "text": "Name:"},
    {"kind": "edit", "id": 3, "frame": [70, 352, 394, 22], "command": 3},
    {"kind": "push", "id": 4, "title": "Enclosing Folder", "frame": [16, 400, 150, 24], "command": 4},
    {"kind": "push", "id": 5, "title": "Earlier", "frame": [172, 400, 58, 24], "command": 5},
    {"kind": "push", "id": 6, "title": "Later", "frame": [234, 400, 58, 24], "command": 6},
    {"kind": "push", "name": "cancel", "title": "Cancel", "frame": [296, 400, 80, 24], "command": "not!"},
    {"kind": "push", "name": "ok", "title": "OK", "frame": [384, 400, 80, 24], "command": "ok  "}
  ]}}})";

std::string chooserNibText(bool sheet) {
  std::string rows;
  for (int i = 0; i < kRows; ++i)
    rows += "{\"kind\": \"bevel\", \"id\": " + std::to_string(kFirstRow + i) + ", \"frame\": [16, " +
            std::to_string(58 + 24 * i) + ", 448, 22], \"command\": " + std::to_string(kFirstRow + i) + "},\n";
  std::vector<char> text(sizeof kChooserNib + rows.size() + 8);
  std::snprintf(text.data(), text.size(), kChooserNib, sheet ? 11 : 4, rows.c_str());
  return text.data();
}

ControlRef chooserItem(WindowRef window, int item) {
  ControlID id{FourCC("MVPP"), item};
  ControlRef control = nullptr;
  GetControlByID(window, &id, &control);
  return control;
}

void setText(WindowRef window, int item, const std::string& text) {
  SetControlData(chooserItem(window, item), kControlNoPart, kControlEditTextTextTag, text.size(), text.data());
  HIViewSetNeedsDisplay(chooserItem(window, item), true);
}

std::string textOf(WindowRef window, int item) {
  char text[1024] = {};
  size_t size = 0;
  if (GetControlData(chooserItem(window, item), kControlNoPart, kControlEditTextTextTag, sizeof text - 1, text, &size))
    return "";
  return std::string(text, std::min(size, sizeof text - 1));
}

bool isFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool isFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool shownFile(const ChooserRequest& request, const std::string& path) {
  return !IsSidecarName(fs::path(path).filename().string()) && (!request.showsFile || request.showsFile(path));
}

struct Entry {
  std::string name;
  bool folder;
};

// The folder's items the chooser shows: folders first, then by name.
std::vector<Entry> shownEntries(const ChooserRequest& request, const std::string& folder) {
  std::vector<Entry> entries;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder, error)) {
    std::string name = item.path().filename().string(), path = item.path().string();
    if (IsSidecarName(name)) continue;
    if (isFolder(path)) entries.push_back(Entry{name, true});
    else if (request.kind != ChooserKind::chooseFolder && shownFile(request, path)) entries.push_back(Entry{name, false});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.folder != b.folder ? a.folder : a.name < b.name;
  });
  return entries;
}

struct ChooserRun {
  const ChooserRequest* request;
  WindowRef window;
  std::string folder;
  std::vector<Entry> entries;
  size_t first = 0;  // the entry the list's first row shows
  bool done = false;
  ChooserAnswer answer;
};

// Shows the page of entries from run->first on; Earlier and Later are
// active while there is a page before or after it.
void showRows(ChooserRun* run) {
  for (int i = 0; i < kRows; ++i) {
    ControlRef row = chooserItem(run->window, kFirstRow + i);
    size_t index = run->first + size_t(i);
    bool used = index < run->entries.size();
    std::string title = used ? run->entries[index].name + (run->entries[index].folder ? "/" : "") : "";
    CFStringRef text = CFStringCreateWithCString(nullptr, title.c_str(), kCFStringEncodingUTF8);
    SetControlTitleWithCFString(row, text);
    if (text) CFRelease(text);
    SetControlVisibility(row, used, true);
  }
  auto activate = [run](int item, bool active) {
    ControlRef button = chooserItem(run->window, item);
    if (active) ActivateControl(button);
    else DeactivateControl(button);
  };
  activate(kEarlierButton, run->first > 0);
  activate(kLaterButton, run->first + kRows < run->entries.size());
}

void showFolder(ChooserRun* run, const std::string& folder) {
  run->folder = folder;
  run->entries = shownEntries(*run->request, folder);
  run->first = 0;
  setText(run->window, kFolderText, folder);
  showRows(run);
}

// Moves the list a page earlier (-1) or later (+1), within the entries.
void turnPage(ChooserRun* run, int direction) {
  if (direction < 0) run->first = run->first > size_t(kRows) ? run->first - kRows : 0;
  else if (run->first + kRows < run->entries.size()) run->first += kRows;
  showRows(run);
}

std::string absoluteIn(const std::string& folder, const std::string& name) {
  return name.empty() || name[0] == '/' ? name : (fs::path(folder) / name).lexically_normal().string();
}

// Ends the run with the path when it fits the request; false (and a
// message) when it does not.
bool answerWith(ChooserRun* run, const std::string& path) {
  std::string refusal = ChooserRefusal(*run->request, path);
  if (!refusal.empty()) {
    std::fprintf(stderr, "Kesmara: the file dialog cannot take %s: %s\n", PrintableText(path).c_str(),
                 PrintableText(refusal).c_str());
    return false;
  }
  run->done = true;
  run->answer = ChooserAnswer{true, fs::path(path).lexically_normal().string(), false};
  if (run->request->kind == ChooserKind::saveFile) run->answer.replacing = isFile(path);
  return true;
}

void confirm(ChooserRun* run) {
  std::string path = absoluteIn(run->folder, textOf(run->window, kNameField));
  if (run->request->kind != ChooserKind::chooseFolder && isFolder(path)) {
    showFolder(run, path);
    if (run->request->kind == ChooserKind::openFile) setText(run->window, kNameField, "");
    return;
  }
  if (run->request->kind == ChooserKind::chooseFolder && path.empty()) path = run->folder;
  answerWith(run, path);
}

void rowClicked(ChooserRun* run, int row) {
  size_t index = run->first + size_t(row);
  if (row < 0 || index >= run->entries.size()) return;
  const Entry& entry = run->entries[index];
  if (entry.folder && run->request->kind != ChooserKind::chooseFolder) showFolder(run, absoluteIn(run->folder, entry.name));
  else setText(run->window, kNameField, entry.name);
}

OSStatus chooserCommand(EventHandlerCallRef, EventRef event, void* userData) {
  auto* run = static_cast<ChooserRun*>(userData);
  UInt32 command = CommandIDOfEvent(event);
  if (command == kHICommandOK) confirm(run);
  else if (command == kHICommandCancel) run->done = true;
  else if (command == NumericCommandOfItem(kUpButton)) showFolder(run, fs::path(run->folder).parent_path().string());
  else if (command == NumericCommandOfItem(kEarlierButton)) turnPage(run, -1);
  else if (command == NumericCommandOfItem(kLaterButton)) turnPage(run, +1);
  else {
    for (int i = 0; i < kRows; ++i)
      if (command == NumericCommandOfItem(kFirstRow + i)) {
        rowClicked(run, i);
        return noErr;
      }
    return eventNotHandledErr;
  }
  return noErr;
}

std::string startFolderOf(const ChooserRequest& request) {
  if (isFolder(request.startFolder)) return request.startFolder;
  std::error_code error;
  fs::path current = fs::current_path(error);
  return error ? "/" : current.string();
}

WindowRef makeChooserWindow(const ChooserRequest& request) {
  bool sheet = IsValidWindowPtr(request.parent);
  IBNibRef nib = nullptr;
  WindowRef window = nullptr;
  if (CreateNibReferenceFromText(chooserNibText(sheet), &nib) == noErr) {
    CreateWindowFromNib(nib, CFSTR("chooser"), &window);
    DisposeNibReference(nib);
  }
  if (!window) return nullptr;
  setText(window, kMessage, request.message);
  setText(window, kNameField, request.kind == ChooserKind::saveFile ? request.defaultName : "");
  CFStringRef title = CFStringCreateWithCString(nullptr, request.title.c_str(), kCFStringEncodingUTF8);
  if (title) {
    SetWindowTitleWithCFString(window, title);
    CFRelease(title);
  }
  if (sheet) ShowSheetWindow(window, request.parent);
  else ShowWindow(window);
  SelectWindow(window);
  return window;
}

}  // namespace

std::string ChooserRefusal(const ChooserRequest& request, const std::string& path) {
  if (path.empty() || path[0] != '/') return "not an absolute path";
  switch (request.kind) {
    case ChooserKind::openFile:
      if (!isFile(path)) return "no such file";
      return shownFile(request, path) ? "" : "this dialog does not show that file";
    case ChooserKind::chooseFolder: return isFolder(path) ? "" : "no such folder";
    case ChooserKind::saveFile: {
      fs::path file(path);
      if (!file.has_filename() || IsSidecarName(file.filename().string())) return "not a name a file can take";
      if (!isFolder(file.parent_path().string())) return "no such folder to save into";
      return isFolder(path) ? "a folder of that name is there" : "";
    }
  }
  return "";
}

ChooserAnswer RunFileChooser(const ChooserRequest& request) {
  ChooserRun run{&request, makeChooserWindow(request), "", {}, 0, false, {}};
  if (!run.window) return ChooserAnswer{};
  EventTypeSpec command{kEventClassCommand, kEventCommandProcess};
  InstallEventHandler(GetWindowEventTarget(run.window), chooserCommand, 1, &command, &run, nullptr);
  showFolder(&run, startFolderOf(request));
  BeginAppModalStateForWindow(run.window);
  while (!run.done) {
    RawInput input;
    if (!TakeInput(-1, false, &input) || input.kind == RawInput::Kind::fileCancelled) break;
    if (input.kind == RawInput::Kind::fileChosen) answerWith(&run, input.text);
    else DispatchInput(input);
  }
  EndAppModalStateForWindow(run.window);
  if (IsValidWindowPtr(request.parent)) HideSheetWindow(run.window);
  DisposeWindow(run.window);
  return run.answer;
}
