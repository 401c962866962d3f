// Resource Manager stand-in: resource files opened by path and resource
// forks opened by file reference, a chain of open files searched from the
// current one back to the oldest, and resources loaded into Memory Manager
// handles.
//
// Files use the classic resource-file format (ResourceFileFormat.h), so what
// we write any standard reader reads. Changes are kept in memory until
// UpdateResFile or CloseResFile, which replace the file whole or not at all
// (AtomicFile.h). Resource handles belong to their file's map: they are
// disposed when the file closes. Not thread-safe: the plug-in runs on one
// thread. Every call sets ResError.
#pragma once

#include "platform/mactypes/MacTypes.h"
#include "platform/mactypes/MacErrors.h"
#include "platform/files/FileTypes.h"
#include "platform/files/Permissions.h"

using ResFileRefNum = int16;
using ConstStr255Param = const unsigned char*;  // a Pascal string: length byte, then bytes

// Opens a resource file and makes it the current one; its reference number
// (1 and up) or -1 with ResError saying why: fnfErr, permErr, eofErr or
// mapReadErr for a damaged file, notAFileErr for anything but a plain file
// (never waited on), paramErr for another permission. Opening a
// file that is open already answers its reference number and makes it
// current (opWrErr when it is open read-only and writing is asked for).
ResFileRefNum OpenResourceFile(const char* posixPath, int8 permission);

// Opens the resource fork of a file by reference (kept in its sidecar,
// Sidecar.h) as a resource file, as OpenResourceFile does. The fork is read
// whole when it opens; writing replaces it whole or not at all, keeping the
// rest of the sidecar. Opening for writing makes a missing fork, and an
// empty fork then starts as an empty map; read-only, an empty fork answers
// eofErr. The file's data fork is never touched.
ResFileRefNum FSOpenResFile(const FSRef* ref, int8 permission);

// Creates an empty resource file. An existing file is kept as it is and the
// answer is noErr.
OSErr CreateResourceFile(const char* posixPath);

// Writes pending changes (as UpdateResFile), disposes every resource handle
// of the file and closes it, even when the writing failed (ResError then
// says why and the file on disk is as it was before). When it was the
// current file, the file opened before it becomes current (0 when none).
void CloseResFile(ResFileRefNum refNum);

// Makes an open file current; 0 stands for the platform's system file,
// which here holds nothing. Unknown numbers: resFNotFound, nothing changes.
void UseResFile(ResFileRefNum refNum);
ResFileRefNum CurResFile();

// The resource's handle, loaded when first asked for and the same handle
// while it stays loaded. GetResource searches the current file and then the
// files opened before it; Get1Resource only the current file. When a file
// holds the same type and id twice, the first in its map is found. Missing:
// null and resNotFound.
Handle GetResource(ResType type, int16 id);
Handle Get1Resource(ResType type, int16 id);

// Disposes a resource's handle; the next Get loads it again. A resource
// added and not yet written cannot be released (resAttrErr, kept).
void ReleaseResource(Handle resource);

// The body's length in the file; -1 (resNotFound) for a handle that is not a
// resource or a resource not yet written.
int32 GetResourceSizeOnDisk(Handle resource);

// Adds data as a resource of the current file; on success the handle
// belongs to the map. Refused with the handle left to the caller:
// wrPermErr when the file is read-only; addResFailed for a null handle, a
// handle that already is a resource, a type and id the file already holds
// (remove the old one first), or a file that would outgrow the format's
// limits (see LayOutResourceFile). A null or empty name means no name.
void AddResource(Handle data, ResType type, int16 id, ConstStr255Param name);

// Takes a resource out of its file's map; the handle then belongs to the
// caller, who disposes it. rmvResFailed when the handle is not a resource,
// wrPermErr when its file is read-only.
void RemoveResource(Handle resource);

// Writes the file if anything was added or removed: bodies of added
// resources from their handles, all others as they were on disk (changes
// made inside a loaded handle are not written). On failure ResError says
// why and the file on disk is untouched; the changes stay pending.
void UpdateResFile(ResFileRefNum refNum);

OSErr ResError();
