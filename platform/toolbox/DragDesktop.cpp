// The desktop's side of drags: the file manager's folder that takes
// promised files when a drag ends outside every window, and files the
// desktop drops on a window. The back end says which folder lies under the
// mouse (a headless script names it); the screen has no folder windows of
// ours, so there the user is asked for the folder.

#include <cstdio>
#include <cstring>

#include "platform/files/ClassicFileRefs.h"
#include "platform/files/FileManager.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/FileChooser.h"
#include "platform/toolbox/TerminalText.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

namespace {

// The promise of item n (counted from 1): true when it holds a 'phfs'
// flavour, with its record read.
bool promiseOf(DragRef drag, UInt16 n, DragItemRef* item, PromiseHFSFlavor* promise) {
  Size size = sizeof *promise;
  return GetDragItemReferenceNumber(drag, n, item) == noErr &&
         GetFlavorData(drag, *item, flavorTypePromiseHFS, promise, &size, 0) == noErr && size == sizeof *promise;
}

// Whether the sender filled the promised flavour with the FSSpec of a file
// that exists.
bool promiseKept(DragRef drag, DragItemRef item, FlavorType promised) {
  FSSpec sent{};
  Size size = sizeof sent;
  FSRef made{};
  return GetFlavorData(drag, item, promised, &sent, &size, 0) == noErr && size == sizeof sent &&
         FSpMakeFSRef(&sent, &made) == noErr;
}

}  // namespace

std::string DesktopFolderUnderMouse() {
  InputBackend& backend = CurrentBackend();
  if (!backend.drawsContinuously()) return backend.folderUnderMouse();
  ChooserRequest request;
  request.kind = ChooserKind::chooseFolder;
  request.title = "Drop";
  request.message = "Choose the folder to put the dragged file in.";
  ChooserAnswer answer = RunFileChooser(request);
  return answer.chosen ? answer.path : "";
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
    if (!promiseKept(drag, item, promise.promisedFlavor)) return cantGetFlavorErr;
    delivered = true;
  }
  return delivered ? noErr : userCanceledErr;
}

void DesktopDropsFile(const std::string& path, HIPoint global) {
  // Behind a modal window (an alert, a sheet) nothing takes drops.
  WindowRef window = WindowAtGlobalPoint(global);
  if (window && window != ActiveNonFloatingWindow()) {
    std::fprintf(stderr, "Kesmara: cannot drop %s: the window is behind a modal window\n", PrintableText(path).c_str());
    return;
  }
  FSRef ref{};
  FSCatalogInfo info{};
  HFSFlavor flavor{};
  Boolean folder = false;
  if (FSPathMakeRef(path.c_str(), &ref, &folder) != noErr ||
      FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &flavor.fileSpec, nullptr) != noErr) {
    std::fprintf(stderr, "Kesmara: cannot drop %s: there is no such file, or it has no classic reference\n",
                 PrintableText(path).c_str());
    return;
  }
  // As in a folder's listing, a sidecar that cannot be read gives no Finder information.
  if (FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) != noErr) info = FSCatalogInfo{};
  FileInfo finder{};
  static_assert(sizeof finder == sizeof info.finderInfo);
  std::memcpy(&finder, info.finderInfo, sizeof finder);
  flavor.fileType = folder ? FourCC("fold") : finder.fileType;
  flavor.fileCreator = folder ? FourCC("MACS") : finder.fileCreator;
  flavor.fdFlags = finder.finderFlags;
  DragRef drag = nullptr;
  if (NewDrag(&drag) != noErr) return;
  if (AddDragItemFlavor(drag, 1, flavorTypeHFS, &flavor, sizeof flavor, 0) == noErr) DropDragAt(drag, global);
  DisposeDrag(drag);
}
