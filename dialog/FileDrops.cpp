/*
 * Turns files dragged over or onto the main dialog into loaded settings or stored memory dots. A
 * drag first passes firstFileItem, which reads a file flavour, then isPreset and FSpMakeFSRef, so
 * that the later steps work on a file reference. On the window, MyWindowDragReceiveHandler hands
 * it to loadDroppedPreset; on the well, HandleDropInMemorywell copies it through storeInMemoryDot.
 * Both routes check the file with presetProblem before reading or copying it.
 * InstallDialogDragAndDrop sets the drags up, and RemoveDialogDragAndDrop needs the same window
 * and reply, because the reply records which handlers to remove.
 */
#include "dialog/FileDrops.h"

#include <string>

#include "dialog/CommandEvents.h"
#include "dialog/ControlAssociations.h"
#include "dialog/DragOut.h"
#include "dialog/MemoryDots.h"
#include "dialog/MemoryWell.h"
#include "dialog/PreviewWindowHandlers.h"
#include "dialog/SettingsTransfer.h"
#include "dialog/controls/DragButton.h"
#include "files/FileCopy.h"
#include "files/FileDialogs.h"
#include "files/FileNameExtensions.h"
#include "files/FinderInfo.h"
#include "files/SettingsFile.h"
#include "files/StateFiles.h"
#include "files/StringHelpers.h"
#include "platform/files/FileManager.h"
#include "platform/mactypes/MacErrors.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "windows/Alerts.h"
#include "windows/DialogItems.h"

namespace {

// Set by the tracking handler while the drag over the window holds a preset.
uint8 gCanAccept = 0;

// The bytes of an 'hfs ' flavour before the file's name: type, creator,
// Finder flags, volume, folder and the name's length byte.
constexpr Size kHFSFlavorBytesBeforeName = 17;
// The smallest preset file: its version word.
constexpr int64_t kSmallestPresetBytes = 4;

enum class FileItem { none, unreadable, found };

// The first item from n on with a file flavour: its flavour read (found), an
// unreadable one, or no such item.
FileItem firstFileItem(DragRef drag, int32 n, HFSFlavor* flavor) {
  UInt16 count = 0;
  if (CountDragItems(drag, &count) != noErr) return FileItem::none;
  for (int32 index = n < 1 ? 1 : n; index <= count; ++index) {
    DragItemRef item = 0;
    Size size = 0;
    if (GetDragItemReferenceNumber(drag, UInt16(index), &item) != noErr ||
        GetFlavorDataSize(drag, item, flavorTypeHFS, &size) != noErr)
      continue;
    // The size goes in as the room in the record and comes back as the bytes delivered; the record
    // is zeroed first so that no stray bytes follow a short name.
    size = sizeof *flavor;
    *flavor = HFSFlavor{};
    // The flavour may stop right after the name's last letter: a 10-letter name needs 17 + 10 = 27
    // bytes, and fewer means the name is cut off.
    if (GetFlavorData(drag, item, flavorTypeHFS, flavor, &size, 0) != noErr ||
        size < kHFSFlavorBytesBeforeName + flavor->fileSpec.name[0])
      return FileItem::unreadable;
    return FileItem::found;
  }
  return FileItem::none;
}

// The file type settles it alone; the name is looked at only when the type differs, so a preset
// that lost its type is still recognised.
bool isPreset(const HFSFlavor& flavor) {
  if (flavor.fileType == kPresetFileType) return true;
  char name[256], extension[256];
  CopyPascalToC(flavor.fileSpec.name, name);
  get_extender_with_dot(extension, name);
  return findAinB(kPresetExtension, extension, true) >= 0;
}

// Why a dropped preset cannot be used; noErr when it can.
OSErr presetProblem(const FSRef* file) {
  FSCatalogInfo info{};
  if (OSErr err = FSGetCatalogInfo(file, kFSCatInfoNodeFlags | kFSCatInfoDataSizes, &info, nullptr, nullptr, nullptr))
    return err;
  // Folders are turned away before the size test, since the data size means something only for a
  // file.
  if (info.nodeFlags & kFSNodeIsDirectoryMask) return notAFileErr;
  return info.dataLogicalSize < uint64_t(kSmallestPresetBytes) ? eofErr : noErr;
}

void reportDroppedPreset(const char* message, const FSRef* file, OSErr err) {
  char name[256] = {};
  RefToCname(file, name);
  std::string explanation = "\"" + std::string(name) + "\" is damaged or cannot be read (error " +
                            std::to_string(err) + ").";
  ShowOSAlertoid(message, explanation.c_str());
}

// The dropped preset becomes the settings, values, preview and name; one
// that cannot be read leaves the settings as they were.
void loadDroppedPreset(Globals* globals, WindowRef window, const FSRef* file) {
  TParameters* parameters = ParametersOf(globals);
  if (!parameters) return;
  // Reading a settings file writes the factory values before the file's own, so a read that fails
  // partway would lose the user's settings without this copy.
  TParameters before = *parameters;
  OSErr err = presetProblem(file);
  if (!err) err = ReadSettingsFile(globals, file);
  if (err) {
    *parameters = before;
    reportDroppedPreset("The dropped preset could not be loaded.", file, err);
    return;
  }
  if (!MacRefToCString(file, parameters->presetName, int32(sizeof parameters->presetName)))
    parameters->presetName[0] = 0;
  set_statictext_tarvel(window, kItemPresetName, parameters->presetName);
  Settings2Controls(window, globals);
  MakeNoMemoryDotCurrent(globals, window);
  SendControlHasBeenClickedEvent(GetTarvelItem(window, kItemPreview));
}

// Copies a dropped preset into memory dot slot's file; true when it is there.
bool storeInMemoryDot(const FSRef* file, int32 slot) {
  FSRef dot{};
  // Each step runs only after the one before succeeded, so presetProblem refuses a bad file before
  // the dot's file is looked up, and the first error is the one reported.
  OSErr err = presetProblem(file);
  if (!err) err = GetMemoryDotsFileRef(&dot, slot, 1);
  if (!err) err = MacCopyFromTo(file, &dot);
  if (err) reportDroppedPreset("The dropped preset could not be stored in a memory dot.", file, err);
  return err == noErr;
}

// Whether the drop point (the drag's mouse) lies on the memory well.
bool dropOnMemoryWell(WindowRef window, DragRef drag) {
  Point mouse{};
  Rect content{}, well{}, group{};
  if (GetDragMouse(drag, &mouse, nullptr) != noErr || GetWindowBounds(window, kWindowContentRgn, &content) ||
      !GetTarvelItemRect(window, kItemMemoryWell, &well) || !GetTarvelItemRect(window, kItemMemoryGroup, &group))
    return false;
  // The mouse is in screen coordinates and the well's rectangle is measured inside its group, so
  // both origins come off: a mouse at 500 with the content at 100 and the group at 40 gives h =
  // 360. The right and bottom edges count as outside.
  int32 h = mouse.h - content.left - group.left, v = mouse.v - content.top - group.top;
  return h >= well.left && h < well.right && v >= well.top && v < well.bottom;
}

// Installs a window drag handler with the reply as reference, recording it
// in the reply's slot for the teardown.
template <typename Handler>
OSErr installWindowHandler(WindowRef window, QemZReply* reply, Handler handler, Handler QemZReply::*slot,
                           OSErr (*install)(Handler, WindowRef, void*)) {
  // Without a reply the handler is still installed, with a null reference, but nothing is recorded
  // for the teardown.
  if (reply) {
    reply->window = window;
    reply->result = 0;
    reply->*slot = handler;
  }
  return install(handler, window, reply);
}

}  // namespace

bool GetNthPresetFileFromDrag(DragRef drag, int32 n, FSRef* file) {
  HFSFlavor flavor{};
  if (firstFileItem(drag, n, &flavor) != FileItem::found || !isPreset(flavor)) return false;
  FSRef found{};
  if (FSpMakeFSRef(&flavor.fileSpec, &found) != noErr) return false;
  // A null file makes this a plain test; the caller's reference is written only on success.
  if (file) *file = found;
  return true;
}

bool DragRefContainsAtLeastOnePreset(DragRef drag) { return GetNthPresetFileFromDrag(drag, 1, nullptr); }

void HandleDropInMemorywell(HIViewRef well, DragRef drag) {
  Globals* globals = nullptr;
  UInt16 count = 0;
  if (FetchGlobalsFromControl(well, &globals) != noErr || !globals || CountDragItems(drag, &count) != noErr) return;
  WindowRef window = GetControlOwner(well);
  for (int32 n = 1; n <= count; ++n) {
    // Asked for anew on each round because the previous store may have filled a dot; -1 ends the
    // loop with the remaining files left out.
    int32 slot = GetEmptyMemdot(globals);
    if (slot == -1) break;
    FSRef file{};
    if (GetNthPresetFileFromDrag(drag, n, &file) && storeInMemoryDot(&file, slot))
      AMemdotBecomesFullAndPersistentButNotCurrent(globals, window, slot);
  }
}

OSErr MyWindowDragTrackingHandler(DragTrackingMessage message, WindowRef, void*, DragRef drag) {
  if (message == kDragTrackingEnterWindow) {
    // Decided once on entry; later tracking messages keep the answer while the drag stays over the
    // window.
    gCanAccept = DragRefContainsAtLeastOnePreset(drag) ? 1 : 0;
    SetThemeCursor(gCanAccept ? kThemeCopyArrowCursor : kThemeNotAllowedCursor);
  } else if (message == kDragTrackingLeaveWindow && gCanAccept) {
    SetThemeCursor(kThemeArrowCursor);
  }
  return noErr;
}

OSErr MyWindowDragReceiveHandler(WindowRef window, void*, DragRef drag) {
  StandbyCursorForTarvelGUI(window, false);
  // The well stores such drops itself through HandleDropInMemorywell; going on would also replace
  // the current settings.
  if (dropOnMemoryWell(window, drag)) return noErr;
  HFSFlavor flavor{};
  if (firstFileItem(drag, 1, &flavor) != FileItem::found) return noErr;
  FSRef file{};
  if (!isPreset(flavor) || FSpMakeFSRef(&flavor.fileSpec, &file) != noErr) return 1;
  gCanAccept = 1;
  Globals* globals = nullptr;
  if (FetchGlobalsFromControl(GetTarvelItem(window, kItemPreview), &globals) != noErr || !globals) return noErr;
  loadDroppedPreset(globals, window, &file);
  return noErr;
}

OSErr InstallMyWindowDragTrackingHandler(WindowRef window, QemZReply* reply) {
  static DragTrackingHandlerUPP const sMyWindowDragTrackingHandlerUPP = MyWindowDragTrackingHandler;
  return installWindowHandler(window, reply, sMyWindowDragTrackingHandlerUPP, &QemZReply::dragTrackingHandler,
                              InstallTrackingHandler);
}

OSErr InstallMyWindowDragReceiveHandler(WindowRef window, QemZReply* reply) {
  static DragReceiveHandlerUPP const sMyWindowDragReceiveHandlerUPP = MyWindowDragReceiveHandler;
  return installWindowHandler(window, reply, sMyWindowDragReceiveHandlerUPP, &QemZReply::dragReceiveHandler,
                              InstallReceiveHandler);
}

void InstallDialogDragAndDrop(WindowRef window, QemZReply* reply) {
  // The reply must not be null here, although the two install functions below accept a null one.
  reply->dragSendProc = MyDragSendData_send_a_file_somewhither_Proc;
  InstallMyWindowDragTrackingHandler(window, reply);
  InstallMyWindowDragReceiveHandler(window, reply);
  SetMemorywellDragProcs(MemorywellDragProcs{DragRefContainsAtLeastOnePreset, HandleDropInMemorywell,
                                             PerformDragFromMemorywell});
  SetDragButtonDragProc(PerformDragFromPSDSender);
}

void RemoveDialogDragAndDrop(WindowRef window, QemZReply* reply) {
  // The procedures go first so that neither the well nor the button can start a drag while the
  // reply is being cleared.
  SetDragButtonDragProc(nullptr);
  SetMemorywellDragProcs(MemorywellDragProcs{});
  if (reply->dragReceiveHandler) RemoveReceiveHandler(reply->dragReceiveHandler, window);
  if (reply->dragTrackingHandler) RemoveTrackingHandler(reply->dragTrackingHandler, window);
  // Cleared slots keep a second call from removing a handler twice.
  reply->dragReceiveHandler = nullptr;
  reply->dragTrackingHandler = nullptr;
  reply->dragSendProc = nullptr;
}
