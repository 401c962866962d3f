/*
 * Drags a file out of the dialog, either a memory dot's preset or the layered document. A drag
 * starts from one of two controls and carries only a promise; the file is made when the receiver
 * asks for it, in the folder where the drop landed. PerformDragFromControl notes the kind of drag
 * in the reply, and the send procedure reads it from there to choose the name and the contents. A
 * file that cannot be filled or announced to the receiver is deleted again.
 */
#include "dialog/DragOut.h"

#include "core/Storage.h"
#include "files/FileCopy.h"
#include "files/FileDialogs.h"
#include "files/FileRefs.h"
#include "files/ImageFileWriter.h"
#include "files/StateFiles.h"
#include "platform/files/FileManager.h"
#include "platform/mactypes/MacErrors.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Windows.h"
#include "windows/DialogItems.h"

namespace {

// The offset is minus half of this in both directions: -24 and -24 for 48.
constexpr int kDragImageSide = 48;

// Copies the shown memory dot's preset file onto the new file and gives it
// its icon; the first failure (fnfErr when the dot has no file).
OSErr deliverMemoryDot(Globals* globals, const FSRef* file) {
  if (!globals->storage) return paramErr;
  FSRef dot{};
  if (OSErr err = GetMemoryDotsFileRef(&dot, globals->storage->shownMemdot, 0)) return err;
  // A failure here returns with the destination file already existing; makePromisedFile deletes
  // it.
  if (OSErr err = MacCopyFromTo(&dot, file)) return err;
  ApplyOSXIconToPresetFile(file, globals);
  return noErr;
}

// Writes the layered document of the current planet into the new file;
// userCanceledErr when the export was cancelled.
OSErr deliverLayeredDocument(Globals* globals, const FSRef* file) {
  uint8 cancelled = 0;
  OSErr err = WriteImageFileThroughWriter(globals, file, &cancelled, kFileKindPSD);
  // The cancel flag outranks the writer's own error, so a cancelled export gives userCanceledErr
  // even if err is noErr.
  return cancelled ? userCanceledErr : err;
}

// Makes the promised file in the folder under a free name and fills it by
// the drag's kind; a file that could not be filled is removed again.
OSErr makePromisedFile(const QemZReply* reply, const FSRef* folder, FSRef* file, FSSpec* made) {
  const char* name = reply->dragKind == kDragKindMemoryDot ? kDraggedPresetName : kDraggedDocumentName;
  // Unknown kinds are turned away before anything is created, so the name picked above for them is
  // never used.
  if (reply->dragKind != kDragKindMemoryDot && reply->dragKind != kDragKindLayeredDocument) return paramErr;
  if (OSErr err = CreateNewFileRef_noncolliding(folder, name, file, made)) return err;
  OSErr err = reply->dragKind == kDragKindMemoryDot ? deliverMemoryDot(reply->globals, file)
                                                    : deliverLayeredDocument(reply->globals, file);
  // Also runs after a cancelled export, so no partly written document stays in the user's folder.
  // If creating the file failed, the method has already returned and there is nothing to delete.
  if (err) FSDeleteObject(file);
  return err;
}

}  // namespace

// Adds two flavors to the item: the promise, which describes the file and names a second flavor,
// and that second flavor, under which the receiver asks for the finished file.
OSErr AddDragItemFlavorTypePromiseHFS(DragRef drag, DragItemRef itemRef, OSType fileType, OSType creator,
                                      UInt16 finderFlags, FlavorType promisedFlavor) {
  PromiseHFSFlavor promise{fileType, creator, finderFlags, promisedFlavor};
  if (OSErr err = AddDragItemFlavor(drag, itemRef, flavorTypePromiseHFS, &promise, sizeof promise, flavorNotSaved))
    return err;
  // Null data with size 0 tells the Drag Manager to call the send procedure when this flavor is
  // requested.
  return AddDragItemFlavor(drag, itemRef, promisedFlavor, nullptr, 0, flavorNotSaved);
}

void AddDragImage_CGImage_icon(DragRef drag, IconRef icon) {
  if (!icon) return;
  Point offset{int16(-kDragImageSide / 2), int16(-kDragImageSide / 2)};
  SetDragImageFromIcon(drag, icon, kDragImageSide, offset, kDragStandardTranslucency);
}

void PerformDragFromControl(EventRef event, ControlRef control, OSType fileType, OSType creator, IconRef icon,
                            DragItemRef itemRef, int32 kind) {
  EventRecord record{};
  DragRef drag = nullptr;
  // The conversion is tested first, so when it fails no drag has been created and returning leaks
  // nothing.
  if (!ConvertEventRefToEventRecord(event, &record) || NewDrag(&drag) != noErr) return;
  QemZReply* reply = nullptr;
  FetchZUserdataFromControl(control, &reply);
  if (reply && SetDragSendProc(drag, reply->dragSendProc, reply) == noErr) {
    // Must be set before TrackDrag, which does not return until the drag is over; the send
    // procedure runs inside that call and reads the kind.
    reply->dragKind = kind;
    if (AddDragItemFlavorTypePromiseHFS(drag, itemRef, fileType, creator, 0, kDragPromisedFlavor) == noErr) {
      AddDragImage_CGImage_icon(drag, icon);
      TrackDrag(drag, &record, nullptr);
    }
  }
  // Reached on every path once the drag exists, including a control without a reply and a flavor
  // that could not be added.
  DisposeDrag(drag);
}

// The icon is borrowed from the button's content property, so it is not released here; the
// dialog's teardown does that. Without an icon the drag still runs, only with no image.
OSStatus PerformDragFromPSDSender(EventRef event, ControlRef control) {
  ControlButtonContentInfo content{};
  IconRef icon = nullptr;
  if (GetControlProperty(control, kPropertyCreator, kButtonContentPropertyTag, sizeof content, nullptr, &content) ==
          noErr &&
      content.contentType == kControlContentIconRef)
    icon = content.u.iconRef;
  PerformDragFromControl(event, control, kPresetFileType, kPresetFileCreator, icon, kLayeredDocumentDragItem,
                         kDragKindLayeredDocument);
  return noErr;
}

OSStatus PerformDragFromMemorywell(EventRef event, HIViewRef well) {
  IconRef icon = nullptr;
  // This reference belongs to the method, which releases it after the drag has ended. On failure
  // it is set to null and the drag goes on without an image.
  if (GetIconRef(0, FourCC("macs"), FourCC("docu"), &icon) != noErr) icon = nullptr;
  PerformDragFromControl(event, well, kPresetFileType, kPresetFileCreator, icon, kMemoryDotDragItem,
                         kDragKindMemoryDot);
  if (icon) ReleaseIconRef(icon);
  return noErr;
}

// Each step runs only if the ones before it succeeded, and the first error is kept. Both
// descriptors start empty and are disposed of at the end whichever step failed.
OSErr GetDropDirectory_as_ref(DragRef drag, FSRef* folder) {
  AEDesc location{}, coerced{};
  OSErr err = GetDropLocation(drag, &location);
  // A drop that does not report its location as an alias names no folder to write into, and ends
  // in paramErr.
  if (!err && location.descriptorType != typeAlias) err = paramErr;
  if (!err) err = AECoerceDesc(&location, typeFSRef, &coerced);
  // The size is checked before the copy because the bytes go straight into the caller's FSRef.
  if (!err && coerced.data.size() != sizeof *folder) err = paramErr;
  if (!err) coerced.data.copy(reinterpret_cast<char*>(folder), sizeof *folder);
  AEDisposeDesc(&coerced);
  AEDisposeDesc(&location);
  return err;
}

// Runs when the receiver requests the promised flavor: finds the folder, makes and fills the file,
// then answers with its FSSpec. Any error is returned to the Drag Manager.
OSErr MyDragSendData_send_a_file_somewhither_Proc(FlavorType flavorType, void* refCon, DragItemRef itemRef,
                                                  DragRef drag) {
  auto* reply = static_cast<QemZReply*>(refCon);
  if (!reply || !reply->globals) return paramErr;
  FSRef folder{};
  if (OSErr err = GetDropDirectory_as_ref(drag, &folder)) return err;
  FSRef file{};
  FSSpec made{};
  if (OSErr err = makePromisedFile(reply, &folder, &file, &made)) return err;
  if (OSErr err = SetDragItemFlavorData(drag, itemRef, flavorType, &made, sizeof made, 0)) {
    FSDeleteObject(&file);  // the drop never learns of the file: take it away again
    return err;
  }
  // Reached only when the file is complete and the receiver has been given its FSSpec; a failed
  // drop leaves the window's modified mark as it was.
  if (reply->window) SetWindowModified(reply->window, false);
  return noErr;
}
