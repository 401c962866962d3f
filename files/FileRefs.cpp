/*
 * Turns Mac Roman C names into file references, and opens, creates and fills the files behind
 * them. Lookup and creation meet in RefCreateCore, which counts an existing item as success; the
 * Preferences and temporary folder routines reach it through specialFolderFile, and the numbered
 * search calls it until a name proves new. WriteNewFile and WriteNewOrReplacedFile go another way:
 * they fill a temporary file and rename it once the writer has succeeded.
 */
#include "files/FileRefs.h"

#include <cstring>
#include <string>

#include "files/FileResultCodes.h"
#include "files/FinderInfo.h"
#include "platform/cf/MacRoman.h"
#include "platform/files/FileManager.h"
#include "platform/files/FindFolder.h"
#include "platform/files/Forks.h"
#include "platform/files/NumberedNames.h"

namespace {

// In bytes with the terminator, so a numbered candidate may have at most 255.
constexpr size_t kCNameCapacity = 256;

struct KindLabel {
  FileKind kind;
  OSType type;
  OSType creator;
};

constexpr KindLabel kKindLabels[] = {
    {kFileKindPSD, FourCC("8BPS"), FourCC("8BIM")},
    {kFileKindHTML, FourCC("TEXT"), FourCC("sfri")},
    {kFileKindJPEG, FourCC("JPEG"), FourCC("8BIM")},
    {kFileKindGIF, FourCC("GIFf"), FourCC("8BIM")},
};

// Null for a kind without a row, such as kFileKindSettings; the opener then leaves the Finder
// information alone.
const KindLabel* labelOf(FileKind kind) {
  for (const KindLabel& label : kKindLabels)
    if (label.kind == kind) return &label;
  return nullptr;
}

// Looks for an existing item without creating anything.
OSErr probe(const FSRef* parent, const std::string& name, FSRef* out, int16* existed, FSSpec* fileSpec) {
  OSErr err = FSMakeFSRefUnicode(parent, name, out);
  // Set from the lookup alone, so existed can be true beside an error when getting the FSSpec then
  // fails.
  if (existed) *existed = err == noErr;
  if (!err && fileSpec) err = FSGetCatalogInfo(out, kFSCatInfoNone, nullptr, nullptr, fileSpec, nullptr);
  return err;
}

// The named file in one of the special folders.
OSErr specialFolderFile(OSType folderType, const char* name, FSRef* out, int16 reallyCreate) {
  FSRef folder;
  // kCreateFolder holds for a mere lookup too: reallyCreate 0 keeps only the file from being made.
  if (OSErr err = FSFindFolder(kOnSystemDisk, folderType, kCreateFolder, &folder)) return err;
  return RefCreateCore(&folder, name, out, 0, nullptr, nullptr, reallyCreate);
}

}  // namespace

OSErr OpenAFileRef(const FSRef* ref, int16* refNum, int16 writable, FileKind kind) {
  return OpenAFileMacRef(ref, refNum, writable, kind);
}

OSErr OpenAFileMacRef(const FSRef* ref, int16* refNum, int16 writable, FileKind kind) {
  const KindLabel* label = labelOf(kind);
  // The label is the Finder's business; the file's bytes are what matter, so
  // a file that cannot be labelled is still opened.
  if (writable && label) MacApplyTypeCreator_ref(ref, label->type, label->creator);
  return FSOpenFork(ref, ForkKind::data, writable ? fsRdWrPerm : fsRdPerm, refNum);
}

OSErr OpenAFileMacRef_resfork(const FSRef* ref, int16* refNum, int16 writable) {
  return FSOpenFork(ref, ForkKind::resource, writable ? fsRdWrPerm : fsRdPerm, refNum);
}

OSErr QemCloseFile(int16 refNum) { return FSCloseFork(refNum); }

// The offset 0 counts from the mark, so the mark must stand just after the last byte to keep: at
// 100, a fork of 250 bytes is cut to 100.
OSErr TruncateFile(int16 refNum) { return FSSetForkSize(refNum, fsAtMark, 0); }

OSErr MoveFilePointerToBegining(int16 refNum) { return FSSetForkPosition(refNum, fsFromStart, 0); }

OSErr RefCreateCore(const FSRef* parent, const char* name, FSRef* out, int16 folder, int16* existed, FSSpec* fileSpec,
                    int16 reallyCreate) {
  if (!parent || !name || !out) return kNullCreateArgumentErr;
  std::string unicode = MacRomanToUTF8(name);
  if (!reallyCreate) return probe(parent, unicode, out, existed, fileSpec);
  // Creating comes before looking, which leaves no gap between a check and the creation for
  // another process to use. Only dupFNErr leads on to probe, which then sets existed to true.
  OSErr err = folder ? FSCreateDirectoryUnicode(parent, unicode, out, fileSpec)
                     : FSCreateFileUnicode(parent, unicode, out, fileSpec);
  if (existed) *existed = false;
  if (err != dupFNErr) return err;
  return probe(parent, unicode, out, existed, fileSpec);
}

OSErr CreateNewFileRefFromParentRefAndCName(const FSRef* parent, const char* name, FSRef* out, int16 reallyCreate) {
  return RefCreateCore(parent, name, out, 0, nullptr, nullptr, reallyCreate);
}

OSErr CreateNewFolderRefFromParentRefAndCName(const FSRef* parent, const char* name, FSRef* out) {
  return RefCreateCore(parent, name, out, 1, nullptr, nullptr, 1);
}

OSErr QemDirCreate(const FSRef* parent, const char* name, FSRef* out) {
  // Tested before RefCreateCore makes the same test, so that the caller gets 396 and not 399.
  if (!parent || !name || !out) return kNullFolderArgumentErr;
  return CreateNewFolderRefFromParentRefAndCName(parent, name, out);
}

OSErr CreateNewFileRef_noncolliding(const FSRef* parent, const char* name, FSRef* out, FSSpec* fileSpec) {
  if (!parent || !name || !out) return kNullCreateArgumentErr;
  FSRef made;
  FSSpec madeSpec;
  OSErr err = dupFNErr;
  // The lambda answers true to end the search. When "planet.q1q" exists, RefCreateCore succeeds
  // with existed set; that becomes dupFNErr and "planet 2.q1q" is tried. Any other error, a too
  // long name included, ends the search and is returned.
  SettleNumberedName(name, [&](const std::string& candidate) {
    int16 existed = false;
    err = candidate.size() < kCNameCapacity
              ? RefCreateCore(parent, candidate.c_str(), &made, 0, &existed, fileSpec ? &madeSpec : nullptr, 1)
              : OSErr(bdNamErr);
    if (!err && existed) err = dupFNErr;
    return err != dupFNErr;
  });
  if (err) return err;
  *out = made;
  if (fileSpec) *fileSpec = madeSpec;
  return noErr;
}

void GenerateRenumbered_C_Filename(char* out, size_t outSize, const char* name, int32 number) {
  if (!out || !name || outSize == 0) return;
  std::string numbered = NumberedName(name, int(number));
  // size() leaves out the terminator: "planet 2.q1q" has 12 bytes and needs an outSize of 13.
  if (numbered.size() >= outSize) out[0] = '\0';
  else std::memcpy(out, numbered.c_str(), numbered.size() + 1);
}

OSErr GetPrefsFileRefC_for_reading(FSRef* out, const char* name) {
  return specialFolderFile(kPreferencesFolderType, name, out, 0);
}

OSErr GetPrefsFileRefC_for_writing(FSRef* out, const char* name) {
  return specialFolderFile(kPreferencesFolderType, name, out, 1);
}

namespace {

using Renaming = OSErr (*)(FSRef* ref, std::string_view name, FSRef* newRef);

// Fills a temporary file and gives it the name through rename.
OSErr writeUnderName(const FSRef* parent, std::string_view name, FSRef* ref, const FileRefWriter& write,
                     Renaming rename) {
  if (!parent || !ref) return kNullCreateArgumentErr;
  FSRef filling;
  // Made in parent itself, so that taking the final name is a rename within one folder.
  if (OSErr err = FSCreateTemporaryFile(parent, &filling)) return err;
  OSErr err = write(&filling);
  if (!err) err = rename(&filling, name, ref);
  // Covers a failed write and a failed rename alike; the deletion's own result is dropped so that
  // the first error reaches the caller.
  if (err) FSDeleteObject(&filling);
  return err;
}

}  // namespace

OSErr WriteNewFile(const FSRef* parent, std::string_view name, FSRef* ref, const FileRefWriter& write) {
  return writeUnderName(parent, name, ref, write, FSRenameUnicode);
}

OSErr WriteNewOrReplacedFile(const FSRef* parent, std::string_view name, FSRef* ref, const FileRefWriter& write) {
  return writeUnderName(parent, name, ref, write, FSRenameUnicodeReplacingFile);
}

OSErr WriteInPrefsFile(const char* name, FSRef* ref, const FileRefWriter& write) {
  // An existing file is written in place, without a temporary file, so write must itself deal with
  // old contents longer than the new.
  if (GetPrefsFileRefC_for_reading(ref, name) == noErr) return write(ref);
  FSRef folder;
  if (OSErr err = FSFindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &folder)) return err;
  // write can run twice in one call: first on the temporary file, then, if the rename answers
  // dupFNErr, on the file that took the name. It must therefore be repeatable.
  OSErr err = WriteNewFile(&folder, MacRomanToUTF8(name), ref, write);
  // Another run sharing the folder made the file meanwhile: this one writes over it.
  if (err == dupFNErr && GetPrefsFileRefC_for_reading(ref, name) == noErr) return write(ref);
  return err;
}

OSErr GetTempFileRefC(FSRef* out, const char* name) { return specialFolderFile(kTemporaryFolderType, name, out, 1); }

OSErr MacApplyTypeCreator_ref(const FSRef* ref, OSType type, OSType creator) {
  FileInfo info{};
  // nuSetFileInfo stores the whole record, so the present one is read first; if that fails,
  // nothing is written.
  if (OSErr err = nuGetFileInfo(ref, &info)) return err;
  info.fileType = type;
  info.fileCreator = creator;
  return nuSetFileInfo(ref, &info);
}
