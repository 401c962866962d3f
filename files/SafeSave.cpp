#include "files/SafeSave.h"

#include "platform/cf/MacRoman.h"
#include "platform/files/FileManager.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Forks.h"

namespace {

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
  FSRef folder;
  FSIORefNum refNum = 0;
  OSErr err = checkWritable(ref, kind);
  if (!err) err = FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, nullptr, nullptr, &folder);
  if (!err) err = FSOpenNewFileFork(&folder, &refNum);
  if (err) return err;
  err = write(refNum);
  if (!err) err = FSReplaceFileDataFromFork(refNum, ref);
  OSErr closed = FSCloseFork(refNum);  // discards the new file unless it took the old one's place
  return err ? err : closed;
}

OSErr SaveFileInFolder(const FSRef* folder, const char* name, FileKind kind, const ForkContentsWriter& write) {
  FSRef file;
  if (CreateNewFileRefFromParentRefAndCName(folder, name, &file, 0) == noErr)
    return SaveFileThroughTemporary(&file, kind, write);
  auto save = [kind, &write](const FSRef* filling) { return SaveFileThroughTemporary(filling, kind, write); };
  return WriteNewOrReplacedFile(folder, MacRomanToUTF8(name), &file, save);
}
