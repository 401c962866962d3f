#include "files/SafeSave.h"

#include "platform/files/FileManager.h"
#include "platform/files/FileReplacement.h"

namespace {

constexpr char kSavingName[] = "Kesmara file being saved.tmp";

OSErr writeInto(const FSRef* ref, FileKind kind, const ForkContentsWriter& write) {
  int16 refNum = 0;
  if (OSErr err = OpenAFileRef(ref, &refNum, 1, kind)) return err;
  OSErr err = write(refNum);
  OSErr closed = QemCloseFile(refNum);
  return err ? err : closed;
}

// A file that cannot be opened for writing where it is is not replaced;
// nor is one whose Finder information cannot be read (a damaged sidecar):
// the file keeps its sidecar, so its type and icon could not follow the
// new contents and the save could not finish.
OSErr checkWritable(const FSRef* ref, FileKind kind) {
  FSCatalogInfo info{};
  if (OSErr err = FSGetCatalogInfo(ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr)) return err;
  int16 refNum = 0;
  if (OSErr err = OpenAFileRef(ref, &refNum, 1, kind)) return err;
  return QemCloseFile(refNum);
}

}  // namespace

OSErr SaveFileThroughTemporary(const FSRef* ref, FileKind kind, const ForkContentsWriter& write) {
  FSRef folder, temporary;
  OSErr err = checkWritable(ref, kind);
  if (!err) err = FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, nullptr, nullptr, &folder);
  if (!err) err = CreateNewFileRef_noncolliding(&folder, kSavingName, &temporary, nullptr);
  if (err) return err;
  err = writeInto(&temporary, kind, write);
  if (!err) err = FSReplaceFileData(&temporary, ref);
  if (err) FSDeleteObject(&temporary);
  return err;
}
