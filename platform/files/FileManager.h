// File Manager stand-in: files and folders by reference over POSIX, with
// each item's Finder information and resource fork in its "._name" sidecar
// (Sidecar.h), the format the platform writes on foreign volumes.
//
// Names are Unicode as UTF-8. A '/' inside a name is stored as ':' on disk
// and read back as '/', as the platform does, so a name never reaches into
// another folder. Names that are empty, ".", "..", longer than the system
// takes, or that begin with "._" (the sidecars' names) are refused with
// bdNamErr; items never see their sidecars. Creating, renaming and deleting
// carry the sidecar along: a new item never inherits a stale sidecar, a
// renamed item keeps its Finder information and resource fork, a deleted
// item leaves none behind. A reference names a path: it stays valid when
// its item is renamed through it, and names whatever is at that path
// otherwise (a deleted item's reference answers fnfErr). A reference to a
// symbolic link names the link: items are never made or looked up through
// it as a folder (dirNFErr), so a link planted beside the files worked on
// never sends them elsewhere (FSPathMakeRef resolves links, so a folder the
// user names through one is its real folder). Every call returns
// noErr or the File Manager's error (PosixErrors.h); nothing is changed by a
// call that fails before it acts. Not thread-safe: the plug-in runs on one
// thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacErrors.h"

// The item's POSIX path into path (maxPathSize bytes, NUL included);
// paramErr when it does not fit.
OSErr FSRefMakePath(const FSRef* ref, char* path, uint32 maxPathSize);

// The reference of an existing item named by a POSIX path (made absolute
// and free of symbolic links); isDirectory may be null.
OSErr FSPathMakeRef(const char* path, FSRef* ref, Boolean* isDirectory);

// The reference of the existing item of that name in the folder parent.
OSErr FSMakeFSRefUnicode(const FSRef* parent, std::string_view name, FSRef* ref);

// Makes an empty file or a folder of that name in parent; dupFNErr when the
// name is taken. newRef and newSpec may be null; when a fileSpec is asked for
// and the name cannot be one (FSSpec.h), nothing is made.
OSErr FSCreateFileUnicode(const FSRef* parent, std::string_view name, FSRef* newRef, FSSpec* newSpec);
OSErr FSCreateDirectoryUnicode(const FSRef* parent, std::string_view name, FSRef* newRef, FSSpec* newSpec);

// Makes an empty file in parent under a temporary name of this process
// (TemporaryNames.h), for a new file that is filled before FSRenameUnicode
// gives it its real name: should the process be killed meanwhile, the
// next start's sweep clears it, and the real name never names a file cut
// short.
OSErr FSCreateTemporaryFile(const FSRef* parent, FSRef* newRef);

// Deletes a file, or an empty folder (fBsyErr otherwise), with its sidecar.
OSErr FSDeleteObject(const FSRef* ref);

// Renames an item inside its folder; dupFNErr when the name is taken, also
// when another writer takes it at the same moment (its item stays). The
// reference itself, and newRef when given, then name the renamed item.
OSErr FSRenameUnicode(FSRef* ref, std::string_view name, FSRef* newRef);

// The same for a writer that would have replaced a file holding the name
// had it been there when it looked: such a file is replaced in one rename,
// its sidecar with it; a folder or other item there is dupFNErr.
OSErr FSRenameUnicodeReplacingFile(FSRef* ref, std::string_view name, FSRef* newRef);

// What whichInfo asks for of the item into info, and on request its name,
// its FSSpec and its parent folder (each may be null).
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info, std::string* name,
                       FSSpec* fileSpec, FSRef* parentRef);

// Writes the Finder information and the content-modification date, as
// whichInfo asks; other fields cannot be set (paramErr).
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info);

// The reference of the item an FSSpec names.
OSErr FSpMakeFSRef(const FSSpec* fileSpec, FSRef* ref);

// For the other stand-ins: the current path of the item a reference names,
// the reference of an item at an absolute path, the path of an entry of a
// folder, and an entry's name as the File Manager gives it.
OSErr ResolveFSRef(const FSRef* ref, std::string* path);
OSErr FSRefForPath(const std::string& path, FSRef* ref);
std::string JoinItemPath(const std::string& folder, const std::string& diskName);
std::string UnicodeNameOf(std::string diskName);
