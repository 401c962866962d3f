// A file's identity in the forms the file code needs (its name as a C
// string in Mac Roman, its POSIX path, its FSSpec, its parent folder), its
// 16 bytes of Finder information (type, creator, flags, icon location,
// reserved), its modification date, and the file-kind test used when a
// folder of presets is walked.
//
// Names come out in Mac Roman; a name that has no Mac Roman form, or does
// not fit the caller's buffer, comes out empty. Results are the File
// Manager's status or the program's own codes for null arguments
// (FileResultCodes.h) where a routine says so.
#pragma once

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacTypes.h"

// The item's name into a buffer of 256 bytes; empty when it cannot be had.
// Nothing when either pointer is null.
void RefToCname(const FSRef* ref, char* name);

// The same into a buffer of size bytes; true when the name was converted.
Boolean MacRefToCString(const FSRef* ref, char* name, int32 size);

// The item's POSIX path into a buffer of maxLength bytes.
OSErr OSX_MakeCompletePathnameFromRef(char* path, int32 maxLength, const FSRef* ref);

OSErr MacGetSpecFromRef(FSSpec* fileSpec, const FSRef* ref);

// The folder that holds the item; kNullParentArgumentErr (398) when either
// pointer is null.
OSErr GetParentDirectory(const FSRef* ref, FSRef* parent);

// Reads the Finder information; info changes only when the read succeeded.
OSErr nuGetFileInfo(const FSRef* ref, FileInfo* info);

// Replaces the Finder information with the 16 bytes given.
OSErr nuSetFileInfo(const FSRef* ref, const FileInfo* info);

// The Finder information inside catalog information from a folder walk;
// kNullCatalogInfoErr (394) when either pointer is null.
OSErr CatalogInfo_to_FileInfo(const FSCatalogInfo* catalogInfo, FileInfo* info);

// Sets the item's content-modification date to now.
OSErr MacSetModDateToNow(const FSRef* ref);

// True when the Finder type is the wanted type, or the wanted extension
// occurs anywhere in the name with ASCII case folded. Never true for a
// sidecar's name ("._..."), which is the platform's, not a file of ours.
Boolean MacFileKindMatches(const char* name, OSType type, const char* wantedExtension, OSType wantedType);
