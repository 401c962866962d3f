#include "platform/toolbox/FileChooser.h"

#include <fnmatch.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/cf/CFString.h"
#include "platform/files/Sidecar.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/ChooserList.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DesktopWindowHandle.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/InputDispatch.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/PortalChooser.h"
#include "platform/toolbox/StandardAlert.h"
#include "platform/toolbox/TerminalText.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/ToolboxObjects.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

namespace fs = std::filesystem;

namespace {

// Items of the chooser window.
constexpr int kMessage = 1, kFolderText = 2, kNameField = 3, kUpButton = 4, kList = 10;
// Two presses on one row within this time open it.
constexpr EventTime kDoubleClickTime = 0.5;

// The window's nib with its class ("%d": 11 for a sheet, 4 for a modal window).
const char kChooserNib[] = R"({"windows": {"chooser": {
  "class": %d, "title": "Kesmara", "size": [480, 440], "default": "ok", "cancel": "cancel",
  "controls": [
    {"kind": "static", "id": 1, "frame": [16, 12, 448, 16], "text": ""},
    {"kind": "static", "id": 2, "frame": [16, 34, 448, 16], "text": ""},
    {"kind": "view", "id": 10, "class": "com.kesmara.chooserlist", "frame": [16, 58, 448, 282]},
    {"kind": "static", "frame": [16, 356, 50, 16], "text": "Name:"},
    {"kind": "edit", "id": 3, "frame": [70, 352, 394, 22], "command": 3},
    {"kind": "push", "id": 4, "title": "Enclosing Folder", "frame": [16, 400, 150, 24], "command": 4},
    {"kind": "push", "name": "cancel", "title": "Cancel", "frame": [296, 400, 80, 24], "command": "not!"},
    {"kind": "push", "name": "ok", "title": "OK", "frame": [384, 400, 80, 24], "command": "ok  "}
  ]}}})";

std::string chooserNibText(bool sheet) {
  std::vector<char> text(sizeof kChooserNib + 8);
  std::snprintf(text.data(), text.size(), kChooserNib, sheet ? 11 : 4);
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

// Whether anything is at the path, a link that leads nowhere included.
bool nameTaken(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

bool shownFile(const ChooserRequest& request, const std::string& path) {
  return !IsSidecarName(fs::path(path).filename().string()) && (!request.showsFile || request.showsFile(path));
}

// Whether the name ends in the extension (with its dot), letter case aside.
bool hasExtension(const std::string& name, const std::string& extension) {
  return name.size() > extension.size() &&
         strncasecmp(name.c_str() + name.size() - extension.size(), extension.c_str(), extension.size()) == 0;
}

// Whether a save lists the file: a file of the save's kind, as the caller's
// pattern takes it (letter case aside), else one with the proposed name's
// extension; every file when the save has neither.
bool ofTheSavesKind(const ChooserRequest& request, const std::string& name) {
  if (!request.namePattern.empty()) return fnmatch(request.namePattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
  std::string extension = fs::path(request.defaultName).extension().string();
  return extension.size() < 2 || hasExtension(name, extension);
}

bool listedFile(const ChooserRequest& request, const std::string& path) {
  switch (request.kind) {
    case ChooserKind::openFile: return shownFile(request, path);
    case ChooserKind::chooseFolder: return false;
    case ChooserKind::saveFile: return shownFile(request, path) && ofTheSavesKind(request, fs::path(path).filename().string());
  }
  return false;
}

struct ChooserRun {
  const ChooserRequest* request;
  WindowRef window;
  std::string folder;
  ChooserList list;
  bool done = false;
  ChooserAnswer answer;
  long pressedEntry = -1;  // the row last pressed, and when: a second press opens it
  EventTime pressedAt = -1;
};

ControlRef listView(ChooserRun* run) { return chooserItem(run->window, kList); }

void showFolder(ChooserRun* run, const std::string& folder) {
  run->folder = folder;
  ShowEntries(listView(run), &run->list, ChooserEntriesOf(*run->request, folder));
  setText(run->window, kFolderText, folder);
}

// Goes to the enclosing folder with the folder just left selected.
void showEnclosingFolder(ChooserRun* run) {
  fs::path left = fs::path(run->folder).lexically_normal();
  if (!left.has_filename()) left = left.parent_path();
  std::string name = left.filename().string();
  showFolder(run, left.parent_path().string());
  auto& entries = run->list.entries;
  auto found = std::find_if(entries.begin(), entries.end(),
                            [&](const ChooserEntry& entry) { return entry.folder && entry.name == name; });
  if (found != entries.end()) SelectEntry(listView(run), &run->list, long(found - entries.begin()));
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

CFStringRef newString(const std::string& utf8) {
  return CFStringCreateWithCString(nullptr, PrintableText(utf8).c_str(), kCFStringEncodingUTF8);
}

// Asks whether a save replaces what is at the path, as the platform's
// put-file dialog asks (a caution alert: Replace, the default, and
// Cancel): true for Replace. The input ending or a quit while it is up
// answers Cancel, as either cancels the chooser.
bool replaceConfirmed(const std::string& path) {
  fs::path file(path), folder = file.parent_path();
  std::string folderName = folder.has_filename() ? folder.filename().string() : folder.string();
  CFStringRef message = newString("\"" + file.filename().string() + "\" already exists. Do you want to replace it?");
  CFStringRef explanation = newString("An item of that name is already in the folder \"" + folderName +
                                      "\". Replacing it writes over what it holds.");
  AlertStdCFStringAlertParamRec buttons{CFSTR("Replace"), CFSTR("Cancel")};
  DialogRef alert = nullptr;
  DialogItemIndex hit = kAlertStdAlertCancelButton;
  OSStatus status = paramErr;
  if (message && explanation) status = CreateStandardAlert(kAlertCautionAlert, message, explanation, &buttons, &alert);
  if (status == noErr) status = RunStandardAlertOrCancel(alert, &hit);
  for (CFStringRef text : {message, explanation})
    if (text) CFRelease(text);
  if (status != noErr)
    std::fprintf(stderr, "Kesmara: the file dialog cannot ask whether to replace %s (error %d); it is kept\n",
                 PrintableText(path).c_str(), int(status));
  return status == noErr && hit == kAlertStdAlertOKButton && !ToolboxQuitRequested();
}

// The user's choice in the chooser's window; a save over an existing item
// is asked about first, and the chooser stays up when the user keeps it.
void chosenInWindow(ChooserRun* run, const std::string& path) {
  if (run->request->kind == ChooserKind::saveFile && ChooserRefusal(*run->request, path).empty() &&
      nameTaken(path) && !replaceConfirmed(path))
    return;
  answerWith(run, path);
}

void confirm(ChooserRun* run) {
  std::string path = absoluteIn(run->folder, textOf(run->window, kNameField));
  if (run->request->kind != ChooserKind::chooseFolder && isFolder(path)) {
    showFolder(run, path);
    if (run->request->kind == ChooserKind::openFile) setText(run->window, kNameField, "");
    return;
  }
  if (run->request->kind == ChooserKind::chooseFolder && path.empty()) path = run->folder;
  chosenInWindow(run, path);
}

// A selected file's name goes into the name field (a save keeps its name
// until a file is picked).
void selected(ChooserRun* run, long index) {
  SelectEntry(listView(run), &run->list, index);
  if (index < 0 || size_t(index) >= run->list.entries.size()) return;
  const ChooserEntry& entry = run->list.entries[size_t(index)];
  if (!entry.folder || run->request->kind == ChooserKind::chooseFolder) setText(run->window, kNameField, entry.name);
}

// Opens an entry: a folder is entered, a file (or, when a folder is asked
// for, a folder) is the answer.
void openEntry(ChooserRun* run, long index) {
  if (index < 0 || size_t(index) >= run->list.entries.size()) return;
  const ChooserEntry& entry = run->list.entries[size_t(index)];
  std::string path = absoluteIn(run->folder, entry.name);
  if (entry.folder) {
    showFolder(run, path);
    if (run->request->kind != ChooserKind::saveFile) setText(run->window, kNameField, "");
  } else {
    chosenInWindow(run, path);
  }
}

void giveListTheKeys(ChooserRun* run, bool focused) {
  if (run->list.focused == focused) return;
  run->list.focused = focused;
  if (focused) ClearKeyboardFocus(run->window);
  HIViewSetNeedsDisplay(listView(run), true);
}

// The name field takes the keys when it has not got them, its whole text
// selected: what is typed next replaces it.
void giveNameFieldTheKeys(ChooserRun* run) {
  ControlRef field = chooserItem(run->window, kNameField), focus = nullptr;
  giveListTheKeys(run, false);
  if (GetKeyboardFocus(run->window, &focus) == noErr && focus != field)
    SetKeyboardFocus(run->window, field, kControlFocusNextPart);
}

// A point of the screen in the list view's own coordinates.
HIPoint inList(ChooserRun* run, HIPoint global) {
  HIRect frame{};
  HIViewGetFrame(listView(run), &frame);
  return HIPoint{global.x - run->window->bounds.origin.x - frame.origin.x,
                 global.y - run->window->bounds.origin.y - frame.origin.y};
}

// The thumb follows the mouse until the button comes up.
void dragThumb(ChooserRun* run, HIPoint local) {
  CGFloat grip = local.y - ThumbTop(listView(run), run->list);
  Point mouse{};
  MouseTrackingResult result = kMouseTrackingMouseDown;
  while (result != kMouseTrackingMouseUp && ViewIsLive(listView(run))) {
    TrackMouseLocation(kTrackMouseGlobal, &mouse, &result);
    HIPoint at = inList(run, HIPoint{CGFloat(mouse.h), CGFloat(mouse.v)});
    ScrollThumbTo(listView(run), &run->list, at.y - grip);
  }
}

// A press on the scroll bar: the thumb is dragged, the track beside it
// pages. False for a press elsewhere.
bool scrollBarPressed(ChooserRun* run, HIPoint local) {
  switch (ScrollBarPartAt(listView(run), run->list, local)) {
    case ScrollBarPart::none: return false;
    case ScrollBarPart::pageUp: ScrollRows(listView(run), &run->list, -PageRows(listView(run))); break;
    case ScrollBarPart::pageDown: ScrollRows(listView(run), &run->list, PageRows(listView(run))); break;
    case ScrollBarPart::thumb: dragThumb(run, local); break;
  }
  return true;
}

// A press on the list selects its row; a second press on the same row
// soon after opens it. False for a press elsewhere.
bool listPressed(ChooserRun* run, HIPoint global) {
  HIRect frame{};
  HIViewGetFrame(listView(run), &frame);
  HIPoint local = inList(run, global);
  if (local.x < 0 || local.y < 0 || local.x >= frame.size.width || local.y >= frame.size.height) {
    giveListTheKeys(run, false);
    return false;
  }
  giveListTheKeys(run, true);
  if (scrollBarPressed(run, local)) return true;
  long index = EntryAtPoint(listView(run), run->list, local);
  EventTime now = GetCurrentEventTime();
  bool second = index >= 0 && index == run->pressedEntry && now - run->pressedAt < kDoubleClickTime;
  run->pressedEntry = second ? -1 : index;
  run->pressedAt = now;
  if (second) openEntry(run, index);
  else selected(run, index);
  return true;
}

// Where a moving key takes the selection (none for another key): the
// arrows by a row, Page Up and Page Down by a page less a row (the row
// selected stays in view), Home and End to the ends. With nothing selected
// the arrows and the page keys start at the top.
std::optional<long> movedSelection(ChooserRun* run, UInt16 key) {
  const ChooserList& list = run->list;
  long page = std::max(1L, PageRows(listView(run)) - 1), last = std::max(0L, long(list.entries.size()) - 1);
  long from = list.selected;
  switch (key) {
    case kUpArrowCharCode: return from < 0 ? 0 : std::max(0L, from - 1);
    case kDownArrowCharCode: return from < 0 ? 0 : std::min(last, from + 1);
    case kPageUpCharCode: return from < 0 ? 0 : std::max(0L, from - page);
    case kPageDownCharCode: return from < 0 ? 0 : std::min(last, from + page);
    case kHomeCharCode: return 0;
    case kEndCharCode: return last;
    default: return std::nullopt;
  }
}

// Keys the list takes: the arrows, the page keys, Home and End always;
// Return, Enter and Backspace while it has the keys (and, for Return, a
// selection).
bool listKey(ChooserRun* run, UInt16 key) {
  ChooserList& list = run->list;
  if (std::optional<long> next = movedSelection(run, key)) {
    selected(run, *next);
    return true;
  }
  if (!list.focused) return false;
  if ((key == kReturnCharCode || key == kEnterCharCode) && list.selected >= 0) {
    openEntry(run, list.selected);
    return true;
  }
  if (key == kBackspaceCharCode) {
    showEnclosingFolder(run);
    return true;
  }
  return false;
}

// The list's share of the input; false leaves it to the window.
bool listTakes(ChooserRun* run, const RawInput& input) {
  switch (input.kind) {
    case RawInput::Kind::mouseDown: return listPressed(run, input.where);
    case RawInput::Kind::scroll: ScrollRows(listView(run), &run->list, -3L * input.lines); return true;
    case RawInput::Kind::key: return listKey(run, input.key);
    case RawInput::Kind::text: {
      // A save's typing names the file, wherever the keys were.
      if (run->request->kind == ChooserKind::saveFile) {
        giveNameFieldTheKeys(run);
        return false;
      }
      if (!run->list.focused) return false;
      long index = TypeAhead(&run->list, input.text, GetCurrentEventTime());
      if (index >= 0) selected(run, index);
      return true;
    }
    default: return false;
  }
}

OSStatus chooserCommand(EventHandlerCallRef, EventRef event, void* userData) {
  auto* run = static_cast<ChooserRun*>(userData);
  UInt32 command = CommandIDOfEvent(event);
  if (command == kHICommandOK) confirm(run);
  else if (command == kHICommandCancel) run->done = true;
  else if (command == NumericCommandOfItem(kUpButton)) showEnclosingFolder(run);
  else return eventNotHandledErr;
  return noErr;
}

std::string startFolderOf(const ChooserRequest& request) {
  if (isFolder(request.startFolder)) return request.startFolder;
  std::error_code error;
  fs::path current = fs::current_path(error);
  return error ? "/" : current.string();
}

// Without a message its line is left out: the folder's line goes to the
// top and the list grows by the room given up.
void leaveOutMessageLine(WindowRef window) {
  HIRect message{}, folder{}, list{};
  HIViewGetFrame(chooserItem(window, kMessage), &message);
  HIViewGetFrame(chooserItem(window, kFolderText), &folder);
  HIViewGetFrame(chooserItem(window, kList), &list);
  CGFloat rise = folder.origin.y - message.origin.y;
  HideControl(chooserItem(window, kMessage));
  folder.origin.y -= rise;
  list.origin.y -= rise;
  list.size.height += rise;
  HIViewSetFrame(chooserItem(window, kFolderText), &folder);
  HIViewSetFrame(chooserItem(window, kList), &list);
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
  if (request.message.empty()) leaveOutMessageLine(window);
  else setText(window, kMessage, request.message);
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

// The window the portal's chooser belongs to: the parent, else the active one.
std::string portalParent(const ChooserRequest& request) {
  return DesktopWindowHandle(IsValidWindowPtr(request.parent) ? request.parent : ActiveNonFloatingWindow());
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

std::vector<ChooserEntry> ChooserEntriesOf(const ChooserRequest& request, const std::string& folder) {
  std::vector<ChooserEntry> entries;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder, error)) {
    std::string name = item.path().filename().string(), path = item.path().string();
    if (IsSidecarName(name)) continue;
    if (isFolder(path)) entries.push_back(ChooserEntry{name, true});
    else if (listedFile(request, path)) entries.push_back(ChooserEntry{name, false});
  }
  std::sort(entries.begin(), entries.end(), ChooserEntryBefore);
  return entries;
}

ChooserAnswer RunFileChooser(const ChooserRequest& request) {
  ChooserAnswer portalAnswer;
  if (CurrentBackend().drawsContinuously() && AskPortalChooser(request, portalParent(request), &portalAnswer))
    return portalAnswer;
  HIObjectClassRef listClass = RegisterChooserListClass();
  ChooserRun run{&request, makeChooserWindow(request), "", {}, false, {}};
  // The class goes once its view is gone, which may wait for the dispatch
  // under way to end.
  auto forgetClass = [listClass] {
    if (listClass) HIObjectUnregisterClass(listClass);
  };
  if (!run.window) {
    forgetClass();
    return ChooserAnswer{};
  }
  AttachChooserList(listView(&run), &run.list);
  EventTypeSpec command{kEventClassCommand, kEventCommandProcess};
  InstallEventHandler(GetWindowEventTarget(run.window), chooserCommand, 1, &command, &run, nullptr);
  showFolder(&run, startFolderOf(request));
  giveListTheKeys(&run, request.kind != ChooserKind::saveFile);
  BeginAppModalStateForWindow(run.window);
  while (!run.done) {
    RawInput input;
    if (!TakeInput(-1, false, &input) || input.kind == RawInput::Kind::fileCancelled) break;
    if (input.kind == RawInput::Kind::fileChosen) answerWith(&run, input.text);
    else if (!listTakes(&run, input)) DispatchInput(input);
  }
  EndAppModalStateForWindow(run.window);
  if (IsValidWindowPtr(request.parent)) HideSheetWindow(run.window);
  DisposeWindow(run.window);
  DeferWhileDispatching(forgetClass);
  return run.answer;
}
