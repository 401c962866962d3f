// The desktop's side of drags: the program or folder that takes promised
// files when a drag ends outside every window. On a screen the drag goes out through the desktop's drag
// protocol (XdndSource.h): the files are made in a folder of their own in
// the private temporary folder and offered to the program under the mouse
// (a file manager moves them where it likes). Headless the script names
// the folder under the mouse; on a screen without the protocol the user is
// asked for the folder.

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/files/ClassicFileRefs.h"
#include "platform/files/FileManager.h"
#include "platform/files/FindFolder.h"
#include "platform/toolbox/DesktopWindowHandle.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/FileChooser.h"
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

// The drag under way on the screen, while the desktop's protocol carries it.
std::unique_ptr<XdndSource>& desktopDrag() {
  static auto* source = new std::unique_ptr<XdndSource>;
  return *source;
}

// A new folder of its own for a drag's files, in the private temporary
// folder; empty when none can be made.
std::string newDragFolder() {
  FSRef temporary{};
  if (FSFindFolder(kOnAppropriateDisk, kTemporaryFolderType, true, &temporary) != noErr) return "";
  std::string pattern = std::string(temporary.path) + "/drag-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return mkdtemp(name.data()) ? std::string(name.data()) : "";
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

// The drop on the program under the mouse: its files are made only once
// that program has said it takes the drop.
OSErr dropThroughProtocol(DragRef drag, std::unique_ptr<XdndSource> source) {
  releaseUnheard(source.get());
  if (!source->targetAccepts()) {
    source->cancel();
    return userCanceledErr;
  }
  std::string folder = newDragFolder();
  OSErr error = folder.empty() ? OSErr(ioErr) : deliverInto(drag, folder);
  if (error) {
    source->cancel();
    return error;
  }
  return source->drop(promisedFiles(drag)) ? noErr : userCanceledErr;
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
  desktopDrag() = XdndSource::Start(image);
}

void DesktopDragMoved(bool overOwnWindow) {
  if (desktopDrag()) desktopDrag()->moved(overOwnWindow);
}

bool DesktopDragPointer(HIPoint* where, bool* buttonDown) {
  int x = 0, y = 0;
  if (!desktopDrag() || !desktopDrag()->pointer(&x, &y, buttonDown)) return false;
  *where = HIPoint{CGFloat(x), CGFloat(y)};
  return true;
}

void DesktopDragEnds() {
  if (!desktopDrag()) return;
  releaseUnheard(desktopDrag().get());
  desktopDrag()->cancel();
  desktopDrag().reset();
}

OSErr DropOnDesktop(DragRef drag) {
  if (std::unique_ptr<XdndSource> source = std::move(desktopDrag())) return dropThroughProtocol(drag, std::move(source));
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
