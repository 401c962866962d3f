// Files and folders by reference for every file the plug-in reads or
// writes: creation or lookup by C-string name (Mac Roman) under a parent
// folder, a search for a free numbered name, files in the Preferences and
// temporary folders, and opening a fork with the Finder type and creator
// that the file's kind calls for.
//
// An existing item counts as success wherever an item is asked for; a probe
// (really-create 0) creates nothing and answers 0 for an existing file and
// fnfErr (-43) for a missing one. Results are the File Manager's status, or
// the program's own codes for null arguments (FileResultCodes.h) where a
// routine says so.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacTypes.h"

// What a file is, passed when it is opened. Opening a file of a kind that
// has a Finder type for writing first gives it that type and creator,
// leaving its Finder flags and location alone: PSD '8BPS'/'8BIM', HTML
// 'TEXT'/'sfri', JPEG 'JPEG'/'8BIM', GIF 'GIFf'/'8BIM'. The other kinds
// change nothing (settings and state files get theirs from their callers).
enum FileKind : int32 {
  kFileKindAny = -1,      // any file opened for reading
  kFileKindSettings = 0,  // settings, preset, memory-dot, undo and cached-settings files
  kFileKindData = 1,      // cloud-source list, cloud caches, the target of a file copy
  kFileKindPSD = 2,
  kFileKindHTML = 4,      // gallery page
  kFileKindJPEG = 5,
  kFileKindGIF = 9,
  kFileKindPrefs = 11,    // private file in the Preferences folder (the memory-dot map)
};

// Opens the data fork read-only (writable 0) or read/write (writable 1),
// read/write after giving the file its kind's Finder type and creator (a
// failure to do so does not stop the open). Never truncates.
OSErr OpenAFileRef(const FSRef* ref, int16* refNum, int16 writable, FileKind kind);
OSErr OpenAFileMacRef(const FSRef* ref, int16* refNum, int16 writable, FileKind kind);

// Opens the resource fork read-only or read/write; no Finder change.
OSErr OpenAFileMacRef_resfork(const FSRef* ref, int16* refNum, int16 writable);

OSErr QemCloseFile(int16 refNum);

// Sets the fork's length to its mark, so that a rewritten file that is
// shorter than before keeps no tail.
OSErr TruncateFile(int16 refNum);

OSErr MoveFilePointerToBegining(int16 refNum);

// Creates (or finds) the file (folder 0) or folder (folder 1) name under
// parent. existed (may be null) tells whether it was there already; fileSpec
// (may be null) receives its FSSpec. reallyCreate 0 only looks: 0 for an
// existing item, fnfErr for a missing one. kNullCreateArgumentErr (399)
// when the parent, the name or the output is null.
OSErr RefCreateCore(const FSRef* parent, const char* name, FSRef* out, int16 folder, int16* existed, FSSpec* fileSpec,
                    int16 reallyCreate);

OSErr CreateNewFileRefFromParentRefAndCName(const FSRef* parent, const char* name, FSRef* out, int16 reallyCreate);
OSErr CreateNewFolderRefFromParentRefAndCName(const FSRef* parent, const char* name, FSRef* out);

// As the previous routine; kNullFolderArgumentErr (396) when any argument is null.
OSErr QemDirCreate(const FSRef* parent, const char* name, FSRef* out);

// Creates a new empty file under the first free name of: name, then its
// numbered variants 2 to 999 (NumberedNames.h). dupFNErr (-48) when all 999
// are taken; out and fileSpec (may be null) are set only on success.
OSErr CreateNewFileRef_noncolliding(const FSRef* parent, const char* name, FSRef* out, FSSpec* fileSpec);

// The numbered variant of a name (NumberedName): "planet.q1q" and 2 give
// "planet 2.q1q". out holds outSize bytes; a variant that does not fit
// leaves out empty. Nothing when either string is null.
void GenerateRenumbered_C_Filename(char* out, size_t outSize, const char* name, int32 number);

// The named file in the Preferences folder: for reading 0 when it exists,
// fnfErr when not (nothing is created); for writing made when missing, 0
// either way.
OSErr GetPrefsFileRefC_for_reading(FSRef* out, const char* name);
OSErr GetPrefsFileRefC_for_writing(FSRef* out, const char* name);

// Writes a new file of that name (Unicode, UTF-8) under parent (ref names it afterwards): write
// fills an empty file under a temporary name of this process, which takes
// the name only when write succeeded and is removed otherwise, so the name
// never holds a file cut short, even when the process is killed. dupFNErr,
// with nothing left, when the name was taken meanwhile. write's error, else
// the renaming's.
using FileRefWriter = std::function<OSErr(const FSRef*)>;
OSErr WriteNewFile(const FSRef* parent, std::string_view name, FSRef* ref, const FileRefWriter& write);

// The same for a writer that would have replaced the file had it been there
// when it looked: a file that took the name meanwhile (another save of the
// same new name at the same moment) is replaced whole, its sidecar with it.
OSErr WriteNewOrReplacedFile(const FSRef* parent, std::string_view name, FSRef* ref, const FileRefWriter& write);

// Writes the named Preferences file through write (ref names it): an
// existing file is handed to write, a missing one is made by WriteNewFile
// (one that another run made meanwhile is then handed to write). write's
// error, else 0.
OSErr WriteInPrefsFile(const char* name, FSRef* ref, const FileRefWriter& write);

// The named file in the temporary folder, made when missing.
OSErr GetTempFileRefC(FSRef* out, const char* name);

// Sets the file's Finder type and creator, keeping the rest of its Finder
// information.
OSErr MacApplyTypeCreator_ref(const FSRef* ref, OSType type, OSType creator);
