// Files of the desktop brought onto the toolkit's windows: a file dropped
// at a point (a script's dropfile), and the files another program drags
// over the windows (XdndTarget.h), tracked as the mouse moves so that the
// views and windows under it can show whether they take them. Each file is
// one drag item with an 'hfs ' flavour: its Finder type, creator and flags
// (a folder's as the Finder gives them) and its classic reference. A file
// that does not exist, or has no classic reference, is left out.

#include <cstdio>
#include <cstring>

#include "platform/files/ClassicFileRefs.h"
#include "platform/files/FileManager.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/TerminalText.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

namespace {

// Adds the file as item `item` of the drag; false (and said why) when it
// cannot be.
bool addFileItem(DragRef drag, DragItemRef item, const std::string& path) {
  FSRef ref{};
  FSCatalogInfo info{};
  HFSFlavor flavor{};
  Boolean folder = false;
  if (FSPathMakeRef(path.c_str(), &ref, &folder) != noErr ||
      FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &flavor.fileSpec, nullptr) != noErr) {
    std::fprintf(stderr, "Kesmara: cannot drop %s: there is no such file, or it has no classic reference\n",
                 PrintableText(path).c_str());
    return false;
  }
  // As in a folder's listing, a sidecar that cannot be read gives no Finder information.
  if (FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) != noErr) info = FSCatalogInfo{};
  FileInfo finder{};
  static_assert(sizeof finder == sizeof info.finderInfo);
  std::memcpy(&finder, info.finderInfo, sizeof finder);
  flavor.fileType = folder ? FourCC("fold") : finder.fileType;
  flavor.fileCreator = folder ? FourCC("MACS") : finder.fileCreator;
  flavor.fdFlags = finder.finderFlags;
  return AddDragItemFlavor(drag, item, flavorTypeHFS, &flavor, sizeof flavor, 0) == noErr;
}

// A drag of the files that can be had, items numbered from 1 in order;
// null when none can.
DragRef dragOfFiles(const std::vector<std::string>& files) {
  DragRef drag = nullptr;
  if (NewDrag(&drag) != noErr) return nullptr;
  DragItemRef item = 1;
  for (const std::string& path : files)
    if (addFileItem(drag, item, path)) ++item;
  if (item > 1) return drag;
  DisposeDrag(drag);
  return nullptr;
}

// The drag another program has over the windows now.
DragRef incoming = nullptr;

}  // namespace

void DesktopDropsFile(const std::string& path, HIPoint global) {
  // Behind a modal window (an alert, a sheet) nothing takes drops.
  WindowRef window = WindowAtGlobalPoint(global);
  if (window && window != ActiveNonFloatingWindow()) {
    std::fprintf(stderr, "Kesmara: cannot drop %s: the window is behind a modal window\n", PrintableText(path).c_str());
    return;
  }
  if (DragRef drag = dragOfFiles({path})) {
    DropDragAt(drag, global);
    DisposeDrag(drag);
  }
}

bool IncomingDragEnters(const std::vector<std::string>& files, HIPoint global) {
  IncomingDragLeaves();
  incoming = dragOfFiles(files);
  return incoming && MoveDragFromDesktop(incoming, global);
}

bool IncomingDragMoves(HIPoint global) { return incoming && MoveDragFromDesktop(incoming, global); }

void IncomingDragLeaves() {
  if (!incoming) return;
  DragFromDesktopLeaves(incoming);
  DisposeDrag(incoming);
  incoming = nullptr;
}

// The drag is no longer the incoming one while it drops: what it loads may
// open a window whose loop hears the next drag.
bool IncomingDragDrops() {
  DragRef dropped = incoming;
  incoming = nullptr;
  bool taken = dropped && DropDragFromDesktop(dropped) == noErr;
  if (dropped) DisposeDrag(dropped);
  return taken;
}
