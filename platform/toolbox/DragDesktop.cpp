// The desktop's side of drags: the program or folder that takes promised
// files when a drag ends outside every window (files the desktop drops on a
// window: DesktopDrops.cpp). On a screen the drag goes out through the
// desktop's drag protocol (XdndSource.h): when the program under the mouse
// first asks for them (a file manager, while the drag moves over it, to
// decide whether it takes the drop; else at the drop) the files are made in
// a folder of their own in the private temporary folder and offered to be
// moved where that program likes. Files made while the hand still drags
// show no modal window: the drag goes on following the hand. Outside the
// toolkit's windows the cursor shows whether the program under it takes the
// drop; a drop that does not complete says why. The folder and what is
// left in it go when the drag ends (files it did not take at once; the
// folder once emptied, at the latest when the next drag begins). Headless
// the script names the folder under the mouse; on a screen without the
// protocol the user is asked for the folder.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/ClassicFileRefs.h"
#include "platform/files/FileManager.h"
#include "platform/files/FindFolder.h"
#include "platform/toolbox/DesktopWindowHandle.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/FileChooser.h"
#include "platform/toolbox/StandardAlert.h"
#include "platform/toolbox/TerminalText.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"
#include "platform/toolbox/XdndSource.h"

namespace {

// The promise of item n (counted from 1): true when it holds a 'phfs'
// flavour, with its record read.
bool promiseOf(DragRef drag, UInt16 n, DragItemRef* item, PromiseHFSFlavor* promise) {
  Size size = sizeof *promise;
  return GetDragItemReferenceNumber(drag, n, item) == noErr &&
         GetFlavorData(drag, *item, flavorTypePromiseHFS, promise, &size, 0) == noErr && size == sizeof *promise;
}

// The path of the file the sender named in the promised flavour; empty
// unless it filled the flavour with the FSSpec of a file that exists.
std::string keptPromise(DragRef drag, DragItemRef item, FlavorType promised) {
  FSSpec sent{};
  Size size = sizeof sent;
  FSRef made{};
  bool kept = GetFlavorData(drag, item, promised, &sent, &size, 0) == noErr && size == sizeof sent &&
              FSpMakeFSRef(&sent, &made) == noErr;
  return kept ? std::string(made.path) : std::string();
}

namespace fs = std::filesystem;

// The names of the drag folders in the private temporary folder begin so.
constexpr char kDragFolderPrefix[] = "drag-";
// The most entries of the private temporary folder looked at for drag
// folders that were emptied.
constexpr int kMostTemporaryEntries = 1000;

// The drag under way on the screen, while the desktop's protocol carries
// it, and the folder its files are made in (empty until they are).
struct DesktopDrag {
  std::unique_ptr<XdndSource> source;
  // The last drag's source once it ended, kept until the next drag begins
  // for the target that still reads from it (XdndSource::ended).
  std::unique_ptr<XdndSource> ended;
  std::string folder;
  OSErr makingError = noErr;  // the send procedure's, when the files were made
  bool overOwnWindow = true;  // the toolkit's windows show their own cursor
  bool cursorShown = false;   // the cursor shows the target's answer
};
DesktopDrag& desktopDrag() {
  static auto* drag = new DesktopDrag;
  return *drag;
}

// The private temporary folder; empty when there is none.
std::string temporaryFolder(bool create) {
  FSRef temporary{};
  return FSFindFolder(kOnAppropriateDisk, kTemporaryFolderType, create, &temporary) == noErr ? temporary.path : "";
}

// A new folder of its own for a drag's files, in the private temporary
// folder; empty when none can be made.
std::string newDragFolder() {
  std::string temporary = temporaryFolder(true);
  if (temporary.empty()) return "";
  std::string pattern = temporary + "/" + kDragFolderPrefix + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return mkdtemp(name.data()) ? std::string(name.data()) : "";
}

// Removes the drag folders of earlier drags that the programs which took
// their files have emptied meanwhile (a folder still in use is not empty).
void removeEmptiedDragFolders() {
  std::string temporary = temporaryFolder(false);
  std::error_code error;
  if (temporary.empty()) return;
  fs::directory_iterator entries(temporary, error);
  for (int n = 0; !error && entries != fs::directory_iterator() && n < kMostTemporaryEntries; entries.increment(error), ++n) {
    fs::path entry = entries->path();
    std::error_code notEmpty;
    if (entry.filename().string().rfind(kDragFolderPrefix, 0) == 0 && fs::is_directory(fs::symlink_status(entry, notEmpty)))
      fs::remove(entry, notEmpty);
  }
}

// Ends the drag's files: when the drop was not taken the files made for it
// go with their folder; a taken drop's folder goes once the program that
// took them has moved them away.
void removeDragFolder(const std::string& folder, bool taken) {
  if (folder.empty()) return;
  std::error_code error;
  if (taken) fs::remove(folder, error);
  else if (fs::remove_all(folder, error) == static_cast<std::uintmax_t>(-1))
    std::fprintf(stderr, "Kesmara: cannot remove the drag's files in %s: %s\n", PrintableText(folder).c_str(),
                 error.message().c_str());
}

// The files a drag's send procedure made for its promises.
std::vector<std::string> promisedFiles(DragRef drag) {
  std::vector<std::string> files;
  UInt16 count = 0;
  CountDragItems(drag, &count);
  for (UInt16 n = 1; n <= count; ++n) {
    DragItemRef item = 0;
    PromiseHFSFlavor promise{};
    if (!promiseOf(drag, n, &item, &promise)) continue;
    std::string made = keptPromise(drag, item, promise.promisedFlavor);
    if (!made.empty()) files.push_back(made);
  }
  return files;
}

// The folder the user is asked for, on a screen without the drag protocol.
std::string askedFolder() {
  ChooserRequest request;
  request.kind = ChooserKind::chooseFolder;
  request.title = "Drop";
  request.message = "Choose the folder to put the dragged file in.";
  ChooserAnswer answer = RunFileChooser(request);
  return answer.chosen ? answer.path : "";
}

OSErr deliverInto(DragRef drag, const std::string& folder) {
  if (folder.empty()) return userCanceledErr;
  if (OSErr error = SetDropFolder(drag, folder)) return error;
  return DeliverPromisedFiles(drag);
}

// The release the screen back end did not hear, when it went to another
// program's window.
void releaseUnheard(XdndSource* source) {
  if (CurrentButtonDown()) source->releaseButtonIn(DesktopX11Window(ActiveNonFloatingWindow()));
}

// Makes the drag's promised files in a new drag folder for the program
// under the mouse; the files, or none (the error kept with the drag).
std::vector<std::string> makeFilesForDesktop(DragRef drag) {
  DesktopDrag& desktop = desktopDrag();
  desktop.folder = newDragFolder();
  desktop.makingError = desktop.folder.empty() ? OSErr(ioErr) : deliverInto(drag, desktop.folder);
  return desktop.makingError ? std::vector<std::string>() : promisedFiles(drag);
}

// Outside the toolkit's windows the cursor says whether the program under
// the pointer takes the drop: "not allowed" where it refuses or where no
// program takes drops (the bare desktop).
void showTargetAnswer() {
  DesktopDrag& desktop = desktopDrag();
  if (desktop.overOwnWindow || !desktop.source) return;
  ThemeCursor answer = desktop.source->targetTakes() ? kThemeCopyArrowCursor : kThemeNotAllowedCursor;
  if (CurrentThemeCursor() != answer) SetThemeCursor(answer);
  desktop.cursorShown = true;
}

// Tells the user why a drop on another program did not complete.
void alertDropFailed(const char* why, OSErr error) {
  std::string explanation = why;
  if (error != noErr) explanation += " (error " + std::to_string(error) + ")";
  StandardCautionAlert("The dragged file did not arrive.", explanation.c_str());
}

// Why a drop the program under the pointer did not take did not complete.
const char* whyNotArrived(XdndSource::Dropped dropped) {
  return dropped == XdndSource::Dropped::nothingArrived
             ? "The program under the pointer said it took the file but named no place for it, so no file arrived."
             : "The program under the pointer did not take the file or did not finish in time.";
}

// The drop on the program under the mouse, once it has said it takes it;
// the send procedure's error when the files could not be made. A drop that
// does not complete says why, unless the place refused it as the cursor
// showed, or nothing there takes drops.
OSErr dropThroughProtocol(XdndSource& source) {
  releaseUnheard(&source);
  source.released();
  XdndSource::Answer answer = source.targetAccepts();
  // A run asked to end meanwhile (or whose display was lost), or a drop
  // given up by Escape, drops nothing and says nothing.
  if (ToolboxQuitRequested() || source.givenUp()) return userCanceledErr;
  OSErr makingError = desktopDrag().makingError;
  if (makingError != noErr && makingError != userCanceledErr) {
    alertDropFailed("Kesmara could not make the file.", makingError);
    return makingError;
  }
  if (answer == XdndSource::Answer::silent)
    alertDropFailed("The program under the pointer did not answer in time.", noErr);
  if (answer != XdndSource::Answer::takes) return userCanceledErr;
  XdndSource::Dropped dropped = source.drop();
  if (dropped == XdndSource::Dropped::arrived) return noErr;
  if (ToolboxQuitRequested() || source.givenUp()) return userCanceledErr;
  makingError = desktopDrag().makingError;
  if (makingError == userCanceledErr) return makingError;
  alertDropFailed(makingError ? "Kesmara could not make the file." : whyNotArrived(dropped), makingError);
  return makingError ? makingError : userCanceledErr;
}

// Ends the drag on the desktop: the target hears it went elsewhere unless
// it took the drop, and what was made for it and not taken goes.
void endDesktopDrag(bool taken) {
  DesktopDrag& desktop = desktopDrag();
  if (!desktop.source) return;
  releaseUnheard(desktop.source.get());
  if (!taken) desktop.source->cancel();
  desktop.source->ended();
  desktop.ended = std::move(desktop.source);
  if (desktop.cursorShown) SetThemeCursor(kThemeArrowCursor);
  desktop.cursorShown = false;
  desktop.overOwnWindow = true;
  removeDragFolder(desktop.folder, taken);
  desktop.folder.clear();
}

}  // namespace

void DesktopDragBegins(DragRef drag) {
  if (!CurrentBackend().drawsContinuously()) return;
  DragImagePixels image{};
  Point mouse{};
  GetDragImagePixels(drag, &image);
  GetDragMouse(drag, &mouse, nullptr);
  if (image.offsetIsGlobal) {
    image.offset = Point{int16(image.offset.v - mouse.v), int16(image.offset.h - mouse.h)};
    image.offsetIsGlobal = false;
  }
  removeEmptiedDragFolders();
  desktopDrag().ended.reset();
  desktopDrag().makingError = noErr;
  desktopDrag().source = XdndSource::Start(image, [drag] { return makeFilesForDesktop(drag); });
}

void DesktopDragMoved(bool overOwnWindow) {
  DesktopDrag& desktop = desktopDrag();
  if (!desktop.source) return;
  desktop.overOwnWindow = overOwnWindow;
  desktop.source->moved(overOwnWindow);
  showTargetAnswer();
}

void DesktopDragRests(EventTime longest) {
  if (!desktopDrag().source) return;
  desktopDrag().source->rest(std::chrono::milliseconds(long(std::clamp(longest, 0.0, 1.0) * 1000)));
  showTargetAnswer();
}

void DesktopDragFollowsTheHand() {
  if (!desktopDrag().source) return;
  desktopDrag().source->follow();
  showTargetAnswer();
}

bool DragFollowsTheHand() {
  HIPoint where{};
  bool buttonDown = false;
  return DesktopDragPointer(&where, &buttonDown) && buttonDown;
}

bool DesktopDragPointer(HIPoint* where, bool* buttonDown) {
  int x = 0, y = 0;
  if (!desktopDrag().source || !desktopDrag().source->pointer(&x, &y, buttonDown)) return false;
  *where = HIPoint{CGFloat(x), CGFloat(y)};
  return true;
}

void DesktopDragEnds() { endDesktopDrag(false); }

OSErr DropOnDesktop(DragRef drag) {
  if (XdndSource* source = desktopDrag().source.get()) {
    OSErr error = dropThroughProtocol(*source);
    endDesktopDrag(error == noErr);
    return error;
  }
  InputBackend& backend = CurrentBackend();
  return deliverInto(drag, backend.drawsContinuously() ? askedFolder() : backend.folderUnderMouse());
}

OSErr DeliverPromisedFiles(DragRef drag) {
  UInt16 count = 0;
  if (OSErr error = CountDragItems(drag, &count)) return error;
  bool delivered = false;
  for (UInt16 n = 1; n <= count; ++n) {
    DragItemRef item = 0;
    PromiseHFSFlavor promise{};
    if (!promiseOf(drag, n, &item, &promise)) continue;
    if (OSErr error = CallDragSendProc(drag, item, promise.promisedFlavor)) return error;
    if (keptPromise(drag, item, promise.promisedFlavor).empty()) return cantGetFlavorErr;
    delivered = true;
  }
  return delivered ? noErr : userCanceledErr;
}
